// The floor of the program's start: a bare Qt window showing the login form's Chinese text in
// the same font, after opening the data file with the built-in key (the key derivation the file
// format fixes). floor_bench starts it beside the program and compares the two.
#include <sqlcipher/sqlite3.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "data/dbkey.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc > 1) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(QString::fromLocal8Bit(argv[1])).constData(), &db,
                            SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            return 2;
        const QByteArray key = DatabaseKey();
        sqlite3_key(db, key.constData(), key.size());
        if (sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr) !=
            SQLITE_OK)
            return 3;
        sqlite3_close(db);
    }
    QWidget window;
    window.setWindowTitle(QStringLiteral("Quillbox V1.0"));
    QFont font;
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"),
                      QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(15);
    window.setFont(font);
    auto* layout = new QVBoxLayout(&window);
    for (const char* text :
         {"欢迎使用", "用户名：管理员", "密  码：", "记住密码", "默认密码357159", "登录", "取消"})
        layout->addWidget(new QLabel(QString::fromUtf8(text)));
    window.resize(1000, 640);
    window.show();
    return app.exec();
}
