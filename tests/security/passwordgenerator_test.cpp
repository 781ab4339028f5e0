// The generator: options are honoured, and its draws are uniform. The uniformity tests count
// every character of the set (every word of the list) over many draws and hold two bounds whose
// chance of failing a correct generator is below 1e-9 each:
//  - per symbol, the multiplicative Chernoff bound P(|X - mu| >= eps*mu) <= 2 exp(-eps^2 mu / 3),
//    with eps chosen so that the sum over all k symbols stays below 1e-9;
//  - over all symbols, Pearson's chi-square statistic below the point where the chi-square tail
//    with k-1 degrees of freedom falls under 1e-9 (Chernoff: P(X >= z df) <= (z e^(1-z))^(df/2);
//    every expected count is at least 200, where the statistic follows that law closely).
// A generator with modulo bias fails both, which shows the tests can see the bias they guard.

#include "security/passwordgenerator.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <cmath>

using security::CharacterOptions;
using security::PassphraseOptions;
using security::PasswordGenerator;
using security::WordList;

namespace {

constexpr double kFalseFailure = 1e-9;

// Relative deviation allowed for each of k symbols with expected count mu.
double chernoffEpsilon(double mu, int k) {
    return std::sqrt(3.0 * std::log(2.0 * k / kFalseFailure) / mu);
}

// Smallest x with (z e^(1-z))^(df/2) <= kFalseFailure, z = x / df.
double chiSquareLimit(int df) {
    const double target = std::log(kFalseFailure) / (df / 2.0);  // ln(z) + 1 - z must reach it
    double lo = 1.0, hi = 100.0;
    for (int i = 0; i < 200; ++i) {
        const double z = (lo + hi) / 2;
        (std::log(z) + 1 - z > target ? lo : hi) = z;
    }
    return hi * df;
}

struct Uniformity {
    bool everySymbolWithinBounds = true;
    bool chiSquareBelowLimit = true;
    QString worst;
};

Uniformity judge(const QHash<QString, qint64>& counts, const QStringList& symbols, qint64 draws) {
    Uniformity result;
    const int k = int(symbols.size());
    const double mu = double(draws) / k;
    const double eps = chernoffEpsilon(mu, k);
    double chi = 0, worstDeviation = 0;
    for (const QString& s : symbols) {
        const double x = double(counts.value(s));
        const double deviation = std::abs(x - mu) / mu;
        if (deviation >= eps) result.everySymbolWithinBounds = false;
        if (deviation > worstDeviation) {
            worstDeviation = deviation;
            result.worst =
                QStringLiteral("%1: %2 (expected %3, eps %4)").arg(s).arg(x).arg(mu).arg(eps);
        }
        chi += (x - mu) * (x - mu) / mu;
    }
    result.chiSquareBelowLimit = chi < chiSquareLimit(k - 1);
    return result;
}

// A generator that reduces random bytes (or 16-bit values) modulo the bound: the classic bias.
security::UniformDraw moduloBiased() {
    return [](quint32 bound) {
        const quint32 r = QRandomGenerator::system()->generate();
        return bound <= 256 ? (r & 0xFF) % bound : (r & 0xFFFF) % bound;
    };
}

Uniformity characterUniformity(const PasswordGenerator& generator, qint64* drawsOut = nullptr) {
    CharacterOptions options;
    options.length = 128;
    options.excludeLookAlikes = false;
    // With 94 symbols and 128 characters a class is missing from fewer than 3 in a million
    // passwords, so the redraws do not move the expected counts measurably.
    const QString set = PasswordGenerator::characterSet(options);
    QStringList symbols;
    for (const QChar c : set) symbols.append(QString(c));
    const qint64 perSymbol = 8000;
    const int passwords = int(perSymbol * set.size() / options.length);
    QHash<QString, qint64> counts;
    for (int i = 0; i < passwords; ++i)
        for (const QChar c : generator.characters(options)) ++counts[QString(c)];
    const qint64 draws = qint64(passwords) * options.length;
    if (drawsOut) *drawsOut = draws;
    return judge(counts, symbols, draws);
}

Uniformity wordUniformity(const PasswordGenerator& generator, const WordList& list) {
    PassphraseOptions options;
    options.words = PasswordGenerator::MaxWords;
    options.separator = QStringLiteral(" ");
    const qint64 perWord = 200;
    const int phrases = int(perWord * list.size() / options.words);
    QHash<QString, qint64> counts;
    for (int i = 0; i < phrases; ++i)
        for (const QString& w : generator.passphrase(options, list).split(QLatin1Char(' ')))
            ++counts[w];
    return judge(counts, list.words(), qint64(phrases) * options.words);
}

bool hasClass(const QString& password, security::CharClass cls) {
    const QString chars = PasswordGenerator::classCharacters(cls, false);
    for (const QChar c : password)
        if (chars.contains(c)) return true;
    return false;
}

}  // namespace

TEST(PasswordGenerator, EveryCharacterOfTheSetComesWithTheFrequencyChanceAllows) {
    qint64 draws = 0;
    const Uniformity u = characterUniformity(PasswordGenerator(), &draws);
    EXPECT_TRUE(u.everySymbolWithinBounds) << "worst " << u.worst.toStdString();
    EXPECT_TRUE(u.chiSquareBelowLimit);
    EXPECT_GT(draws, 700000);
}

TEST(PasswordGenerator, ModuloBiasWouldBeSeenByTheCharacterTest) {
    const Uniformity u = characterUniformity(PasswordGenerator(moduloBiased()));
    EXPECT_FALSE(u.everySymbolWithinBounds);
    EXPECT_FALSE(u.chiSquareBelowLimit);
}

TEST(PasswordGenerator, EveryWordOfTheListComesWithTheFrequencyChanceAllows) {
    const WordList list = WordList::load(WordList::defaultPath());
    ASSERT_EQ(list.size(), 7776) << list.error().toStdString();
    const Uniformity u = wordUniformity(PasswordGenerator(), list);
    EXPECT_TRUE(u.everySymbolWithinBounds) << "worst " << u.worst.toStdString();
    EXPECT_TRUE(u.chiSquareBelowLimit);
}

TEST(PasswordGenerator, ModuloBiasWouldBeSeenByTheWordTest) {
    const WordList list = WordList::load(WordList::defaultPath());
    ASSERT_FALSE(list.isEmpty());
    // 65536 = 8 * 7776 + 3328: the first 3328 words come 9/8 as often as the others.
    EXPECT_FALSE(wordUniformity(PasswordGenerator(moduloBiased()), list).chiSquareBelowLimit);
}

TEST(PasswordGenerator, CharactersHonourTheOptions) {
    using namespace security;
    struct Case {
        int length;
        unsigned classes;
        bool noLookAlikes;
        int expectedLength;
    };
    const Case cases[] = {
        {4, AllClasses, false, 4},  // every class at least once in the shortest
        {4, AllClasses, true, 4},   //
        {12, Digits, false, 12},    // one class alone
        {20, UpperCase | Symbols, true, 20},
        {128, LowerCase | Digits, false, 128},
        {1, LowerCase, false, PasswordGenerator::MinLength},    // clamped up
        {500, UpperCase, false, PasswordGenerator::MaxLength},  // clamped down
    };
    const PasswordGenerator generator;
    for (const Case& c : cases) {
        CharacterOptions options{c.length, c.classes, c.noLookAlikes};
        const QString set = PasswordGenerator::characterSet(options);
        for (int i = 0; i < 300; ++i) {
            const QString pw = generator.characters(options);
            SCOPED_TRACE(pw.toStdString());
            ASSERT_EQ(pw.size(), c.expectedLength);
            for (const QChar ch : pw) ASSERT_TRUE(set.contains(ch));
            for (unsigned cls : {UpperCase, LowerCase, Digits, Symbols})
                ASSERT_EQ(hasClass(pw, CharClass(cls)), bool(c.classes & cls)) << cls;
            if (c.noLookAlikes)
                for (const QChar ch : QStringLiteral("0Oo1Il|")) ASSERT_FALSE(pw.contains(ch));
        }
    }
}

TEST(PasswordGenerator, NoClassGivesNoPassword) {
    EXPECT_TRUE(PasswordGenerator().characters(CharacterOptions{20, 0, false}).isEmpty());
    EXPECT_EQ(PasswordGenerator::characterBits(CharacterOptions{20, 0, false}), 0);
}

TEST(PasswordGenerator, CharacterSetsAndTheirEntropy) {
    using namespace security;
    EXPECT_EQ(PasswordGenerator::characterSet({10, AllClasses, false}).size(), 94);
    EXPECT_EQ(PasswordGenerator::characterSet({10, AllClasses, true}).size(), 94 - 7);
    EXPECT_EQ(PasswordGenerator::characterSet({10, Digits, true}), QStringLiteral("23456789"));
    EXPECT_NEAR(PasswordGenerator::characterBits({16, LowerCase, false}), 16 * std::log2(26.0),
                1e-9);
}

TEST(PasswordGenerator, PassphrasesHonourTheOptions) {
    const WordList list = WordList::fromWords(
        {QStringLiteral("alpha"), QStringLiteral("bravo"), QStringLiteral("charlie")});
    const PasswordGenerator generator;
    struct Case {
        PassphraseOptions options;
        int words;
    };
    const Case cases[] = {
        {{3, QStringLiteral("-"), false}, 3},
        {{20, QStringLiteral("."), true}, 20},
        {{1, QStringLiteral("+"), false}, PasswordGenerator::MinWords},
        {{99, QStringLiteral("_"), false}, PasswordGenerator::MaxWords},
    };
    for (const Case& c : cases) {
        const QString phrase = generator.passphrase(c.options, list);
        const QStringList words = phrase.split(c.options.separator);
        ASSERT_EQ(words.size(), c.words) << phrase.toStdString();
        for (const QString& w : words) {
            const QString lower = w.left(1).toLower() + w.mid(1);
            EXPECT_TRUE(list.words().contains(lower)) << w.toStdString();
            EXPECT_EQ(w.at(0).isUpper(), c.options.capitalize) << w.toStdString();
        }
    }
    EXPECT_TRUE(generator.passphrase({}, WordList()).isEmpty());
}

TEST(PasswordGenerator, TheEffListIsReadWithoutItsDiceNumbers) {
    const WordList list = WordList::load(WordList::defaultPath());
    ASSERT_EQ(list.size(), 7776);
    EXPECT_EQ(list.words().first(), QStringLiteral("abacus"));
    EXPECT_EQ(list.longestWord(), 9);
    for (const QString& w : list.words()) ASSERT_FALSE(w.contains(QLatin1Char('\t')));
    EXPECT_NEAR(PasswordGenerator::passphraseBits({5, {}, false}, list), 5 * std::log2(7776.0),
                1e-9);
}

TEST(PasswordGenerator, AMissingListSaysSo) {
    const WordList list = WordList::load(QStringLiteral("/nonexistent/words.txt"));
    EXPECT_TRUE(list.isEmpty());
    EXPECT_FALSE(list.error().isEmpty());
}

TEST(PasswordGenerator, PassphrasesNeverOutgrowAField) {
    const WordList list = WordList::load(WordList::defaultPath());
    ASSERT_FALSE(list.isEmpty());
    struct Case {
        int maxLength;
        QString separator;
        int maxWords;
    };
    // Nine-letter words: n*9 + (n-1)*separator must fit.
    const Case cases[] = {
        {50, QStringLiteral("-"), 5},  {50, QString(), 5},           {49, QStringLiteral("-"), 5},
        {48, QStringLiteral("-"), 4},  {0, QStringLiteral("-"), 20}, {128, QStringLiteral("-"), 12},
        {20, QStringLiteral("--"), 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PasswordGenerator::maxWordsFor(c.maxLength, list, int(c.separator.size())),
                  c.maxWords)
            << c.maxLength;
    // The worst case does fit.
    const WordList longest = WordList::fromWords({QStringLiteral("aaaaaaaaa")});
    const QString phrase = PasswordGenerator().passphrase({5, QStringLiteral("-"), true}, longest);
    EXPECT_EQ(phrase.size(), 49);
}
