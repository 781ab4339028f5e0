// The process-wide settings made around the application object: the toolkit's own texts in
// Chinese, and a web engine that keeps standard error quiet.
#include "app/appsetup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <memory>

namespace {

// The toolkit translations are loaded once for the whole suite, and any failure stops its tests.
class ToolkitTexts : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(LoadToolkitTranslations(*qApp)); }
};

// Each standard button must have lost its English label and must show Chinese instead.
TEST_F(ToolkitTexts, MessageBoxButtonsAreChinese) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("确认"),
                    QStringLiteral("删除选中的记录吗？"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
    const struct {
        QMessageBox::StandardButton button;
        const char* english;
    } cases[] = {{QMessageBox::Yes, "Yes"},
                 {QMessageBox::No, "No"},
                 {QMessageBox::Ok, "OK"},
                 {QMessageBox::Cancel, "Cancel"}};
    for (const auto& c : cases) {
        // The '&' of a keyboard mnemonic is removed so it cannot split or hide the word being
        // checked.
        const QString text = box.button(c.button)->text().remove(QLatin1Char('&'));
        EXPECT_FALSE(text.contains(QLatin1String(c.english), Qt::CaseInsensitive))
            << text.toStdString();
        // Every text holds at least one CJK character.
        EXPECT_TRUE(std::any_of(text.begin(), text.end(), [](QChar ch) {
            return ch.unicode() >= 0x4E00;
        })) << text.toStdString();
    }
}

// The standard context menu of a line edit must not keep its English editing entries.
TEST_F(ToolkitTexts, TheCellEditorsMenuIsChinese) {
    QLineEdit edit(QStringLiteral("text"));
    // The caller owns the menu that createStandardContextMenu returns, so the unique_ptr deletes
    // it.
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (QAction* action : menu->actions())
        if (!action->isSeparator()) texts.append(action->text().remove(QLatin1Char('&')));
    // An empty menu would let the loop below pass without checking anything.
    ASSERT_FALSE(texts.isEmpty());
    for (const QString& text : texts) {
        EXPECT_FALSE(
            text.startsWith(QLatin1String("Undo")) || text.startsWith(QLatin1String("Cut")) ||
            text.startsWith(QLatin1String("Copy")) || text.startsWith(QLatin1String("Paste")))
            << text.toStdString();
    }
}

// PrepareWebEngine reads and writes the process environment, so the test sets the variable itself
// and unsets it again at the end for the tests that follow.
TEST(WebEngineQuiet, NoGpuAndNoEngineLogUnlessTheUserAskedForFlags) {
    // With no user flags set, PrepareWebEngine must supply its own.
    qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    PrepareWebEngine();
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    EXPECT_TRUE(flags.contains("--disable-gpu")) << flags.toStdString();
    EXPECT_TRUE(flags.contains("--disable-logging")) << flags.toStdString();
    EXPECT_FALSE(QLoggingCategory("qt.webenginecontext").isInfoEnabled());

    // Flags the user set are the user's.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--enable-logging --v=1");
    // When the user has set flags, a second call must leave them exactly as given.
    PrepareWebEngine();
    EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), QByteArray("--enable-logging --v=1"));
    qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
}

}  // namespace
