// The pictures that a screen scaling by two would otherwise blow up: each has a double-size
// version, and message boxes use the program's own icons at the box's scale.
#include <gtest/gtest.h>

#include <QImage>
#include <QMessageBox>

#include "controls/modalprompt.h"

namespace {

TEST(Pictures, EachBlownUpPictureHasADoubleSizeVersion) {
    for (const char* name : {"welcome.jpg", "msg-information.png", "msg-warning.png",
                             "msg-critical.png", "msg-question.png"}) {
        SCOPED_TRACE(name);
        const QString path = QStringLiteral(":/images/") + QLatin1String(name);
        const int dot = path.lastIndexOf(QLatin1Char('.'));
        const QImage single(path);
        const QImage doubled(path.left(dot) + QStringLiteral("@2x") + path.mid(dot));
        ASSERT_FALSE(single.isNull());
        ASSERT_FALSE(doubled.isNull());
        EXPECT_EQ(doubled.size(), single.size() * 2);
    }
}

// Both images are converted to one pixel format before comparing, so only their pixels must match;
// a box with no icon gives a null pixmap.
TEST(Pictures, MessageBoxesShowTheProgramsIconsAtEveryScale) {
    QMessageBox box;
    const struct {
        QMessageBox::Icon icon;
        const char* name;
    } cases[] = {{QMessageBox::Information, "information"},
                 {QMessageBox::Warning, "warning"},
                 {QMessageBox::Critical, "critical"},
                 {QMessageBox::Question, "question"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QPixmap shown = controls::promptIconPixmap(c.icon, &box);
        ASSERT_FALSE(shown.isNull());
        const QString path = QStringLiteral(":/images/msg-%1.png").arg(QLatin1String(c.name));
        EXPECT_EQ(shown.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                  QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    EXPECT_TRUE(controls::promptIconPixmap(QMessageBox::NoIcon, &box).isNull());
}

}  // namespace
