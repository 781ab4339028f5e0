// The web viewers' module, and with it the web engine, is loaded when the first viewer opens.
// This program does not link the module: it finds it as the program does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QWidget>

#include "forms/webviewers.h"

namespace {

bool engineMapped() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

QWidget* shownViewer() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qstrcmp(w->metaObject()->className(), "TWebLookForm") == 0 && w->isVisible()) return w;
    return nullptr;
}

TEST(WebViewers, TheEngineIsLoadedWhenTheFirstViewerOpens) {
    EXPECT_FALSE(engineMapped());
    // Closing viewers before any opened has nothing to do and loads nothing.
    CloseWebViewers();
    FreeWebViewers();
    EXPECT_FALSE(WebViewersLoaded());
    EXPECT_FALSE(engineMapped());

    ShowWebViewer(QStringLiteral("about:blank"));
    EXPECT_TRUE(WebViewersLoaded());
    EXPECT_TRUE(engineMapped());
    EXPECT_NE(shownViewer(), nullptr);
    CloseWebViewers();
    EXPECT_EQ(shownViewer(), nullptr);
    EndWebViewers();
}

}  // namespace
