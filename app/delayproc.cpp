#include "app/delayproc.h"

#include <QCoreApplication>
#include <QTimerEvent>
#include <algorithm>
#include <exception>
#include <limits>

#include "controls/modalprompt.h"
#include "forms/errorreport.h"

TDelayProcManager* DelayProcManager = nullptr;

namespace {

void showNotice(const QString& caption, const QString& text, QMessageBox::Icon icon) {
    controls::PromptRequest request;
    request.icon = icon;
    request.caption = caption;
    request.text = text;
    controls::showPrompt(nullptr, request);
}

void reportRefusedTimer() {
    showNotice(QCoreApplication::translate("DelayProc", "提示"),
               QCoreApplication::translate("DelayProc", "定时器创建失败！"), QMessageBox::Warning);
}

// Runs the target; false when it could not run or failed. An exception must not cross the event
// loop, so it gets the application's default error report here, and the call ends.
bool runTarget(const TDelayProc& proc) {
    try {
        if (proc.CallKind == 1) {
            if (!proc.Target || !proc.Method) return false;
            proc.Method(proc.Param);
        } else {
            if (!proc.Proc) return false;
            proc.Proc(proc.Param);
        }
        return true;
    } catch (const std::exception& error) {
        ShowErrorReport(error);
    } catch (...) {
        ShowErrorReport(QCoreApplication::translate("DelayProc", "未知错误"));
    }
    return false;
}

// A call's timing, the same for both kinds.
std::unique_ptr<TDelayProc> newCall(int kind, const QString& param, double seconds, bool loop,
                                    int times) {
    auto call = std::make_unique<TDelayProc>();
    call->CallKind = kind;
    call->Param = param;
    call->Loop = loop;
    call->Times = times;
    call->Delay = seconds;
    return call;
}

bool schedule(std::unique_ptr<TDelayProc> proc) {
    if (!DelayProcManager) {
        reportRefusedTimer();
        return false;
    }
    return DelayProcManager->StartDelayTimer(std::move(proc));
}

}  // namespace

TDelayProcManager::TDelayProcManager() = default;

TDelayProcManager::~TDelayProcManager() {
    Shutdown();
}

void TDelayProcManager::Shutdown() {
    Active = false;
    while (!List.empty()) {
        if (List.back()->TimerID != 0) killSystemTimer(List.back()->TimerID);
        List.pop_back();
    }
}

int TDelayProcManager::startSystemTimer(int intervalMs) {
    // Precise: a coarse timer may fire up to 5 % early, and the interval is a promised minimum.
    return startTimer(intervalMs, Qt::PreciseTimer);
}

void TDelayProcManager::killSystemTimer(int id) {
    killTimer(id);
}

bool TDelayProcManager::StartDelayTimer(std::unique_ptr<TDelayProc> proc) {
    if (!Active) return false;
    proc->TimerID = startSystemTimer(DelayIntervalMs(proc->Delay));
    if (proc->TimerID == 0) {
        reportRefusedTimer();
        return false;
    }
    List.push_back(std::move(proc));
    return true;
}

void TDelayProcManager::timerEvent(QTimerEvent* event) {
    DelayTimerProc(event->timerId());
}

void TDelayProcManager::DelayTimerProc(int timerId) {
    if (!Active) return;
    const auto found = std::find_if(List.rbegin(), List.rend(), [timerId](const auto& proc) {
        return proc->TimerID == timerId;
    });
    if (found == List.rend()) return;

    // While its target runs, the call is in no list and has no timer.
    std::unique_ptr<TDelayProc> proc = std::move(*found);
    List.erase(std::next(found).base());
    killSystemTimer(timerId);
    proc->TimerID = 0;
    if (proc->Times > std::numeric_limits<int>::min()) --proc->Times;

    ++dispatching_;
    const bool ran = runTarget(*proc);
    --dispatching_;

    // Unit end during the run: the call is dropped (and the manager freed from the event loop).
    if (!Active || !ran) return;
    if (!proc->Loop || proc->Times <= 0) return;

    proc->TimerID = startSystemTimer(DelayIntervalMs(proc->Delay));
    const bool restarted = proc->TimerID != 0;
    // A call whose restart failed stays listed without a timer until unit end.
    List.push_back(std::move(proc));
    if (!restarted)
        showNotice(QStringLiteral("fail DelayFunc"), QStringLiteral("setTimer fail"),
                   QMessageBox::Warning);
}

void CreateDelayManager() {
    if (!DelayProcManager) DelayProcManager = new TDelayProcManager;
}

void FreeDelayManager() {
    TDelayProcManager* manager = DelayProcManager;
    if (!manager) return;
    DelayProcManager = nullptr;
    manager->Shutdown();
    // Freed from inside one of its own calls: it is still on the stack, so free it later.
    if (manager->dispatching_ > 0)
        manager->deleteLater();
    else
        delete manager;
}

bool DelayCallMethod(const QString& param, double seconds, bool loop, int times, QObject* target,
                     DelayTarget method) {
    if (!target || !method) return false;
    std::unique_ptr<TDelayProc> call = newCall(1, param, seconds, loop, times);
    call->Target = target;
    call->Method = std::move(method);
    return schedule(std::move(call));
}

bool DelayCallProc(DelayTarget proc, const QString& param, double seconds, bool loop, int times) {
    if (!proc) return false;
    std::unique_ptr<TDelayProc> call = newCall(2, param, seconds, loop, times);
    call->Proc = std::move(proc);
    return schedule(std::move(call));
}
