/*
 * Builds the about box from the generated form, filling in the version, data file, home link and
 * library list, and offers a static helper that shows it modally.
 */
#include "forms/uAbout.h"

#include <QPushButton>
#include <QtGlobal>

#include "ui_uAbout.h"

namespace {

struct Library {
    QString name;
    QString version;
    QString licence;
};

// Every library the program links to, with the licence under which it is used.
QList<Library> libraries() {
    // An empty version means none is shown for that library; LibraryLines then drops the gap it
    // would leave.
    return {
        {QStringLiteral("Qt"), QString::fromLatin1(qVersion()),
         TAboutForm::tr("GNU LGPL 3.0（含 Qt WebEngine 及其 Chromium 部分的 BSD 式许可）")},
        {QStringLiteral("SQLCipher"), QStringLiteral(QUILLBOX_SQLCIPHER_VERSION),
         TAboutForm::tr("BSD 式许可（其中的 SQLite 属于公有领域）")},
        {QStringLiteral("libcsv"), QString(), TAboutForm::tr("GNU LGPL 2.1 或更高版本")},
        {QStringLiteral("Argon2"), QStringLiteral(QUILLBOX_ARGON2_VERSION),
         TAboutForm::tr("CC0 1.0 或 Apache 2.0，任选其一")},
        {QStringLiteral("zxcvbn-c"), QString(), TAboutForm::tr("MIT 许可")},
    };
}

}  // namespace

TAboutForm::TAboutForm(const QString& dataFile, QWidget* parent)
    : QDialog(parent), ui(new Ui::TAboutForm) {
    ui->setupUi(this);
    ui->lbTitle->setText(QStringLiteral("Quillbox V%1").arg(QStringLiteral(QUILLBOX_VERSION)));
    QFont title = ui->lbTitle->font();
    title.setPointSizeF(title.pointSizeF() * 1.5);
    title.setBold(true);
    ui->lbTitle->setFont(title);
    ui->lbDataFile->setText(dataFile);
    const QString home = QStringLiteral(QUILLBOX_HOMEPAGE);
    // The address is HTML-escaped both as link target and as visible text, since the label is
    // given markup.
    ui->lbHome->setText(
        QStringLiteral("<a href=\"%1\">%2</a>").arg(home.toHtmlEscaped(), home.toHtmlEscaped()));
    ui->memoLibraries->setPlainText(LibraryLines().join(QLatin1Char('\n')));
    ui->buttons->button(QDialogButtonBox::Ok)->setText(tr("确定"));
    ui->buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    ui->buttons->button(QDialogButtonBox::Ok)->setFocus();
}

TAboutForm::~TAboutForm() = default;

void TAboutForm::ShowAbout(const QString& dataFile, QWidget* parent) {
    // A dialog on the stack run with exec(), so it is destroyed as soon as the user closes it.
    TAboutForm box(dataFile, parent);
    box.exec();
}

QStringList TAboutForm::LibraryLines() {
    QStringList lines;
    // Name and version are joined by a space and trimmed, so a library without a version reads
    // e.g. "libcsv — GNU LGPL 2.1 或更高版本" with no stray space.
    for (const Library& library : libraries())
        lines << QStringLiteral("%1 — %2").arg(
            QStringList{library.name, library.version}.join(QLatin1Char(' ')).trimmed(),
            library.licence);
    return lines;
}
