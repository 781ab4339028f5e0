/*
 * Turns a dal::DbError into one translatable Chinese sentence. sentence picks the wording by the
 * error's kind and fills in its subject, numbers or the engine's detail; engine refusals get a
 * plain explanation in front of the engine's own words. DbErrorText appends the opened file, and
 * UseDbErrorTexts hands DbErrorText to the data-access layer.
 */
#include "data/dberrortext.h"

#include <QCoreApplication>

#include "dal/dberror.h"

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("DbError", text);
}

// A plain sentence for the engine's common refusals; empty for the rest, which show the
// engine's own words alone.
QString engineExplanation(dal::ErrorKind kind) {
    using dal::ErrorKind;
    // Only the engine kinds that sentence groups with Engine reach a sentence here; Engine itself
    // falls to the default and keeps the engine's words alone.
    switch (kind) {
        case ErrorKind::Busy:
            return tr("数据库正被其他程序使用，请稍后再试。");
        case ErrorKind::NotADatabase:
            return tr("数据库密钥不符，或文件不是本程序的数据库。");
        case ErrorKind::Damaged:
            return tr("数据库文件已损坏。");
        case ErrorKind::DiskFull:
            return tr("磁盘已满，无法写入数据库。");
        case ErrorKind::ReadOnly:
            return tr("数据库文件不可写入。");
        case ErrorKind::IoError:
            return tr("读写数据库文件时出错。");
        case ErrorKind::CannotOpen:
            return tr("无法打开数据库文件。");
        default:
            return {};
    }
}

QString sentence(const dal::DbError& error) {
    using dal::ErrorKind;
    const QString subject = error.subject();
    const QList<qlonglong> numbers = error.numbers();
    // A missing number reads as 0, because QList::value gives a default value past the end, so a
    // kind sent without numbers still yields text.
    const auto number = [&numbers](int i) { return QString::number(numbers.value(i)); };
    switch (error.kind()) {
        // A worded error already carries the user's sentence as its subject.
        case ErrorKind::Worded:
            return error.subject();
        case ErrorKind::Engine:
        case ErrorKind::Busy:
        case ErrorKind::NotADatabase:
        case ErrorKind::Damaged:
        case ErrorKind::DiskFull:
        case ErrorKind::ReadOnly:
        case ErrorKind::IoError:
        // The engine's detail comes first, with the subject in parentheses when set; a known kind
        // then puts its plain sentence in front in full-width parentheses. With detail D and
        // subject S, Engine gives "D (S)" and Busy gives the busy sentence followed by （D (S)）.
        case ErrorKind::CannotOpen: {
            QString words = error.detail();
            if (!subject.isEmpty()) words += QStringLiteral(" (") + subject + u')';
            const QString plain = engineExplanation(error.kind());
            return plain.isEmpty() ? words
                                   : plain + QStringLiteral("（") + words + QStringLiteral("）");
        }
        case ErrorKind::NotConnected:
            return tr("数据库未连接");
        case ErrorKind::FileMissing:
            return tr("数据库文件不存在：%1").arg(subject);
        case ErrorKind::FileExists:
            return tr("数据库文件已存在，不会覆盖：%1").arg(subject);
        case ErrorKind::CannotCreate:
            return tr("无法创建数据库文件：%1（%2）").arg(subject, error.detail());
        case ErrorKind::KeyRejected:
            return tr("无法设置数据库密钥：%1").arg(subject);
        case ErrorKind::NoCipher:
            return tr("数据库引擎不支持加密（缺少 SQLCipher），拒绝打开：%1").arg(subject);
        case ErrorKind::NewKeyEmpty:
            return tr("新的数据库密钥为空");
        case ErrorKind::RekeyCopyDiffers:
            return tr("重新加密后的副本与原文件不一致：%1").arg(subject);
        case ErrorKind::RekeyCopyDamaged:
            return tr("重新加密后的副本已损坏：%1").arg(subject);
        case ErrorKind::CannotReplace:
            return tr("无法替换数据库文件：%1").arg(subject);
        case ErrorKind::FileReplaced:
            return tr(
                "数据库文件已被另一个程序替换（例如更改了文件口令），"
                "这里的修改无法写入。请关闭本程序后重新启动。");
        case ErrorKind::QueryClosed:
            return tr("查询未打开");
        case ErrorKind::FieldMissing:
            return tr("字段不存在：%1").arg(subject);
        case ErrorKind::FieldIndex:
            return tr("字段序号超出范围：%1").arg(number(0));
        case ErrorKind::FilterFieldMissing:
            return tr("筛选条件中的字段不存在：%1").arg(subject);
        case ErrorKind::FilterUnsupported:
            return tr("不支持的筛选条件：%1").arg(subject);
        case ErrorKind::NotInteger:
            return tr("“%1”只能输入整数").arg(subject);
        case ErrorKind::NotNumber:
            return tr("“%1”只能输入数字").arg(subject);
        case ErrorKind::FieldReadOnly:
            return tr("“%1”是只读的，不能修改").arg(subject);
        case ErrorKind::TooLong:
            return tr("“%1”最多只能输入 %2 个字符").arg(subject, number(0));
        case ErrorKind::ParameterCount:
            return tr("参数个数不符：语句需要 %1 个，给出 %2 个").arg(number(0), number(1));
        case ErrorKind::TooManyValues:
            return tr("参数个数不符：给出的参数值多于语句所需");
        case ErrorKind::NoTable:
            return tr("查询语句中没有可写回的表（FROM 之后的表名）");
        case ErrorKind::NoRowKey:
            return tr("无法确定要写回的记录：表 %1").arg(subject);
        case ErrorKind::Conflict:
            return tr("保存失败：表 %1 中的记录已被其他用户或程序修改或删除。"
                      "您的修改仍然保留，但尚未写入数据库。")
                .arg(subject);
    }
    // Reached only by a kind value outside the listed ones; the engine's detail is shown as it is.
    return error.detail();
}

}  // namespace

QString DbErrorText(const dal::DbError& error) {
    QString text = sentence(error);
    // The file the connection had opened, when known, ends every sentence after a colon.
    if (!error.openedFile().isEmpty()) text += QStringLiteral(": ") + error.openedFile();
    return text;
}

void UseDbErrorTexts() {
    // From this call on, the data-access layer words DbError::message() with DbErrorText.
    dal::setErrorWording(DbErrorText);
}
