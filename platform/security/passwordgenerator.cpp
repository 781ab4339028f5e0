/*
 * Builds random passwords from character classes and passphrases from a word list, and reports how
 * many bits each kind of generation carries. WordList::load turns a file into candidate words, and
 * fromWords drops empty and repeated words while tracking the longest one. characterSet joins the
 * classCharacters of the chosen classes in kClasses order. characters() fills every position
 * through draw(), which uses the injected UniformDraw or else the system generator, and redraws
 * the whole string until each chosen class appears. The bits functions and the generators clamp
 * length and word count the same way, so a reported figure matches what is produced.
 */
#include "security/passwordgenerator.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTextStream>
#include <cmath>

namespace security {

namespace {
// Each look-alike is removed from whichever class holds it: upper case keeps 24 letters, lower
// case keeps 24, digits keep 8 and symbols keep 31 of their 32.
const QString kLookAlikes = QStringLiteral("0Oo1Il|");
// Printable ASCII punctuation: what every login form accepts.
const QString kSymbols = QStringLiteral("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~");
// This order fixes both the order of characterSet and the order in which characters() checks the
// required classes.
constexpr unsigned kClasses[] = {UpperCase, LowerCase, Digits, Symbols};
}  // namespace

// Empty when the build defines no list, and load() then reports that no list is configured.
QString WordList::defaultPath() {
#ifdef QUILLBOX_WORDLIST
    return QStringLiteral(QUILLBOX_WORDLIST);
#else
    return QString();
#endif
}

// The first spelling of a word is kept and later exact repeats are dropped, so a repeated word
// cannot be drawn more often than the others; the comparison is case-sensitive. longest_ counts
// UTF-16 units.
WordList WordList::fromWords(const QStringList& words) {
    WordList list;
    QSet<QString> seen;
    for (const QString& word : words) {
        if (word.isEmpty() || seen.contains(word)) continue;
        seen.insert(word);
        list.words_.append(word);
        list.longest_ = qMax(list.longest_, int(word.size()));
    }
    return list;
}

// An empty path or a file that cannot be opened gives an empty list whose error() names the cause.
// Text mode turns CRLF into LF before the lines are split.
WordList WordList::load(const QString& path) {
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        WordList failed;
        failed.error_ = path.isEmpty() ? QStringLiteral("No word list configured")
                                       : file.errorString() + QStringLiteral(": ") + path;
        return failed;
    }
    QStringList words;
    QTextStream in(&file);
    while (!in.atEnd()) {
        QString line = in.readLine().trimmed();
        // "11111<tab>abacus": the dice number is not part of the word.
        const int tab = int(line.lastIndexOf(QLatin1Char('\t')));
        // lastIndexOf takes what follows the last tab, so "11111<tab>abacus" keeps only "abacus".
        // A line with no tab is kept whole.
        if (tab >= 0) line = line.mid(tab + 1).trimmed();
        // A line that still holds a space after that is dropped entirely, so each entry is a
        // single word.
        if (!line.isEmpty() && !line.contains(QLatin1Char(' '))) words.append(line);
    }
    WordList list = fromWords(words);
    // A file that was read but held no usable word also ends with an empty list, and here error()
    // says so.
    if (list.isEmpty()) list.error_ = QStringLiteral("No words in ") + path;
    return list;
}

// An empty draw means the system generator is used.
PasswordGenerator::PasswordGenerator(UniformDraw draw) : draw_(std::move(draw)) {}

// bound must be above zero; both callers pass the size of a set or list they have already checked
// is not empty.
quint32 PasswordGenerator::draw(quint32 bound) const {
    if (draw_) return draw_(bound);
    // bounded() takes a 32-bit value and rejects the few that would favour low results.
    return QRandomGenerator::system()->bounded(bound);
}

// Only the four single flags produce characters. A combined value such as AllClasses reaches the
// default branch and gives an empty string.
QString PasswordGenerator::classCharacters(CharClass cls, bool excludeLookAlikes) {
    QString chars;
    switch (cls) {
        case UpperCase:
            for (char c = 'A'; c <= 'Z'; ++c) chars += QLatin1Char(c);
            break;
        case LowerCase:
            for (char c = 'a'; c <= 'z'; ++c) chars += QLatin1Char(c);
            break;
        case Digits:
            for (char c = '0'; c <= '9'; ++c) chars += QLatin1Char(c);
            break;
        case Symbols:
            chars = kSymbols;
            break;
        default:
            break;
    }
    if (excludeLookAlikes)
        for (const QChar c : kLookAlikes) chars.remove(c);
    return chars;
}

// Bits outside the four class flags add nothing.
QString PasswordGenerator::characterSet(const CharacterOptions& options) {
    QString set;
    for (unsigned cls : kClasses)
        if (options.classes & cls)
            set += classCharacters(CharClass(cls), options.excludeLookAlikes);
    return set;
}

// With the defaults (all classes, look-alikes excluded, length 20), the set has 24+24+8+31 = 87
// characters, which gives 20 × log2(87) ≈ 128.9 bits.
double PasswordGenerator::characterBits(const CharacterOptions& options) {
    const int size = int(characterSet(options).size());
    if (size == 0) return 0;
    return qBound(MinLength, options.length, MaxLength) * std::log2(double(size));
}

// For example, a 7776-word list and 5 words give 5 × log2(7776) ≈ 64.6 bits.
double PasswordGenerator::passphraseBits(const PassphraseOptions& options, const WordList& list) {
    if (list.isEmpty()) return 0;
    return qBound(MinWords, options.words, MaxWords) * std::log2(double(list.size()));
}

QString PasswordGenerator::characters(const CharacterOptions& options) const {
    const QString set = characterSet(options);
    if (set.isEmpty()) return QString();
    // The length is clamped, so 2 becomes 4 and 500 becomes 128. Because MinLength equals the
    // number of classes and no class is ever empty, a draw that holds every chosen class is always
    // possible.
    const int length = qBound(MinLength, options.length, MaxLength);
    // One string per chosen class; the loop below accepts a password only if it holds a character
    // of each of them.
    QVector<QString> required;
    for (unsigned cls : kClasses)
        if (options.classes & cls)
            required.append(classCharacters(CharClass(cls), options.excludeLookAlikes));

    QString password(length, QChar());
    for (;;) {
        // Every position is an independent uniform draw over the full set.
        for (int i = 0; i < length; ++i) password[i] = set.at(int(draw(quint32(set.size()))));
        // Redrawing the whole password (rather than patching one character in) keeps every
        // acceptable password equally likely.
        bool complete = true;
        for (const QString& cls : required) {
            bool found = false;
            for (const QChar c : password)
                if (cls.contains(c)) {
                    found = true;
                    break;
                }
            if (!found) {
                complete = false;
                break;
            }
        }
        if (complete) return password;
    }
}

QString PasswordGenerator::passphrase(const PassphraseOptions& options,
                                      const WordList& list) const {
    if (list.isEmpty()) return QString();
    // The count is clamped the same way as in passphraseBits, so the reported bits match the words
    // produced.
    const int count = qBound(MinWords, options.words, MaxWords);
    QStringList chosen;
    chosen.reserve(count);
    for (int i = 0; i < count; ++i) {
        QString word = list.words().at(int(draw(quint32(list.size()))));
        // Only the first UTF-16 unit is upper-cased; the rest of the word is left as it is in the
        // list.
        if (options.capitalize && !word.isEmpty()) word[0] = word.at(0).toUpper();
        chosen.append(word);
    }
    // The separator is cut to its first five characters, and maxWordsFor clamps its
    // separatorLength to the same limit.
    return chosen.join(options.separator.left(MaxSeparatorLength));
}

int PasswordGenerator::maxWordsFor(int maxLength, const WordList& list, int separatorLength) {
    // Both a non-positive limit and an empty list give MaxWords.
    if (maxLength <= 0 || list.isEmpty()) return MaxWords;
    const int separator = qBound(0, separatorLength, MaxSeparatorLength);
    // n words of the longest length and n-1 separators must fit.
    const int words = (maxLength + separator) / (list.longestWord() + separator);
    return qMin(words, int(MaxWords));
}

}  // namespace security
