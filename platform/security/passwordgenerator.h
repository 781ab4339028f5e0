#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace security {

// Character classes a generated password may draw from (flags).
enum CharClass : unsigned {
    UpperCase = 1u << 0,
    LowerCase = 1u << 1,
    Digits = 1u << 2,
    Symbols = 1u << 3,
    AllClasses = UpperCase | LowerCase | Digits | Symbols,
};

struct CharacterOptions {
    int length = 20;
    unsigned classes = AllClasses;
    bool excludeLookAlikes = true;
};

struct PassphraseOptions {
    int words = 5;
    QString separator = QStringLiteral("-");
    bool capitalize = false;  // first letter of each word upper case
};

// A word list for passphrases: one word per line, optionally after a dice number and a tab
// (the format of the EFF lists). Duplicates are dropped, so every word is equally likely.
class WordList {
public:
    // The list this build was configured with (the EFF long list of Debian's diceware package).
    static QString defaultPath();
    // Reads a list; on failure the list is empty and error() says why.
    static WordList load(const QString& path);
    static WordList fromWords(const QStringList& words);

    const QStringList& words() const { return words_; }
    int size() const { return int(words_.size()); }
    bool isEmpty() const { return words_.isEmpty(); }
    int longestWord() const { return longest_; }
    QString error() const { return error_; }

private:
    QStringList words_;
    int longest_ = 0;
    QString error_;
};

// Draws a number in [0, bound) for bound > 0, every value equally likely.
using UniformDraw = std::function<quint32(quint32 bound)>;

// Makes passwords and passphrases from the operating system's random source. Every draw is
// uniform over its range (QRandomGenerator::bounded rejects the values that a modulo would
// favour), so every character of the chosen set and every word of the list is equally likely.
class PasswordGenerator {
public:
    static constexpr int MinLength = 4;
    static constexpr int MaxLength = 128;
    static constexpr int MinWords = 3;
    static constexpr int MaxWords = 20;
    static constexpr int MaxSeparatorLength = 5;

    // The system generator; tests may give another draw to show what a biased one looks like.
    explicit PasswordGenerator(UniformDraw draw = {});

    // Characters a class contributes, look-alikes (0 O o 1 I l |) left out when asked.
    static QString classCharacters(CharClass cls, bool excludeLookAlikes);
    // The union of the chosen classes, in class order.
    static QString characterSet(const CharacterOptions& options);
    // Entropy of the generation itself in bits (length x log2 of the set size, less the small
    // share of draws refused for a missing class, which is ignored here).
    static double characterBits(const CharacterOptions& options);
    static double passphraseBits(const PassphraseOptions& options, const WordList& list);

    // A password of options.length characters (clamped to MinLength..MaxLength) drawn from the
    // chosen set, in which every chosen class appears at least once. Drawn whole and drawn again
    // when a class is missing, so every such password is equally likely. Empty with no class.
    QString characters(const CharacterOptions& options) const;
    // options.words words (clamped to MinWords..MaxWords) joined by the separator. Empty when
    // the list is empty.
    QString passphrase(const PassphraseOptions& options, const WordList& list) const;

    // The most words whose passphrase can never be longer than maxLength characters (0 = no
    // limit gives MaxWords), so a field's size is kept without favouring short words.
    static int maxWordsFor(int maxLength, const WordList& list, int separatorLength);

    quint32 draw(quint32 bound) const;

private:
    UniformDraw draw_;
};

}  // namespace security
