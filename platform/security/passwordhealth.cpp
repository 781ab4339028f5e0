#include "security/passwordhealth.h"

#include <QHash>
#include <algorithm>
#include <thread>
#include <vector>

namespace security {

HealthReport PasswordHealth::check(const QVector<HealthEntry>& entries,
                                   const std::function<void(int, int)>& progress,
                                   const std::atomic_bool* cancel) {
    HealthReport report;
    report.checked = int(entries.size());

    // Distinct passwords and how many accounts use each.
    QHash<QString, int> slotOf;
    slotOf.reserve(entries.size());
    std::vector<const QString*> distinct;
    std::vector<int> uses;
    std::vector<int> slotOfEntry(size_t(entries.size()), -1);
    for (int i = 0; i < entries.size(); ++i) {
        const QString& password = entries[i].password;
        if (password.isEmpty()) continue;
        auto it = slotOf.find(password);
        if (it == slotOf.end()) {
            it = slotOf.insert(password, int(distinct.size()));
            distinct.push_back(&password);
            uses.push_back(0);
        }
        ++uses[size_t(*it)];
        slotOfEntry[size_t(i)] = *it;
    }

    // The estimate is what takes the time: shared out between threads by an atomic cursor.
    // No cheaper test may stand in for it: one common word anywhere in a long password can
    // bring the estimate under the threshold, and finding one is the estimate's own work.
    const int total = int(distinct.size());
    std::vector<Strength> strengths(distinct.size());
    std::atomic_int next{0};
    std::atomic_int done{0};
    const auto stopped = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };
    const auto work = [&] {
        constexpr int kChunk = 64;
        for (;;) {
            if (stopped()) return;
            const int first = next.fetch_add(kChunk);
            if (first >= total) return;
            const int last = std::min(total, first + kChunk);
            for (int k = first; k < last; ++k)
                strengths[size_t(k)] = PasswordStrength::estimate(*distinct[size_t(k)]);
            done.fetch_add(last - first);
        }
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> helpers;
    // Small lists are not worth a thread.
    if (total > 256)
        for (unsigned t = 1; t < cores; ++t) helpers.emplace_back(work);
    if (progress) {
        // The calling thread works in short steps so that it can report between them.
        progress(0, total);
        for (;;) {
            if (stopped()) break;
            const int first = next.fetch_add(16);
            if (first >= total) break;
            const int last = std::min(total, first + 16);
            for (int k = first; k < last; ++k)
                strengths[size_t(k)] = PasswordStrength::estimate(*distinct[size_t(k)]);
            done.fetch_add(last - first);
            progress(done.load(), total);
        }
    } else {
        work();
    }
    for (std::thread& t : helpers) t.join();
    if (progress) progress(done.load(), total);
    if (stopped()) {
        report.cancelled = true;
        return report;
    }

    for (int i = 0; i < entries.size(); ++i) {
        HealthFinding finding;
        finding.entry = i;
        const int slot = slotOfEntry[size_t(i)];
        if (slot < 0) {
            finding.problems = EmptyPassword;
        } else {
            finding.strength = strengths[size_t(slot)];
            finding.sharedWith = uses[size_t(slot)] - 1;
            if (finding.sharedWith > 0) finding.problems |= ReusedPassword;
            if (finding.strength.isWeak()) finding.problems |= WeakPassword;
        }
        if (!finding.problems) continue;
        if (finding.problems & EmptyPassword) ++report.empty;
        if (finding.problems & ReusedPassword) ++report.reused;
        if (finding.problems & WeakPassword) ++report.weak;
        report.findings.append(finding);
    }
    return report;
}

}  // namespace security
