/*
 * Opens the program's data file, logs a user in and runs one command per call, writing results to
 * out_ and messages to err_. run matches the first argument against kCommands and calls that row's
 * member through a pointer, turning any dal::DbError that escapes into a Refused status. Each
 * command builds a CommandLine with the shared --db, --user and --help options plus its own,
 * parses, and then calls openAndLogin. openAndLogin creates the data module held in dm_, reading a
 * file passphrase first if the file needs one, and then reads the login password through
 * readPassword_. The destructor closes the database only if dm_ was created.
 */
#include "cli/clitool.h"

#include <sqlcipher/sqlite3.h>
#include <termios.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <string>

#include "dal/dberror.h"
#include "data/accountcategory.h"
#include "data/acctexport.h"
#include "data/acctimport.h"
#include "data/acctstore.h"
#include "data/datafolder.h"
#include "data/filekey.h"
#include "data/uDataModule.h"

namespace {

// One row of the command table: name is compared with the first argument, arguments and summary
// are marked for translation and translated only when shown, and run is called with the whole
// argument list.
struct CommandInfo {
    const char* name;
    const char* arguments;  // shown in the usage line
    const char* summary;
    int (TCliTool::*run)(const QStringList&);
};

// Uses the "TCliTool" context, the same one QT_TRANSLATE_NOOP gives the table's texts, so
// tr(c.summary) finds their translations.
QString tr(const char* text) {
    return QCoreApplication::translate("TCliTool", text);
}

// "\r\n" is replaced before the lone characters so a Windows line end becomes one space, not two:
// "a\r\nb\n" gives "a b".
QString oneLine(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text.trimmed();
}

// A cell of tab-separated output: a tab or line break inside a value would split the line.
QString cell(QString text) {
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return oneLine(text);
}

// Reads bytes up to a newline or end of input; the newline is not kept. Returns false only if end
// of input came before any byte, so a bare "\n" still gives true with an empty line.
bool readLine(QString* line) {
    std::string text;
    int c;
    bool any = false;
    while ((c = std::fgetc(stdin)) != EOF) {
        any = true;
        if (c == '\n') break;
        text.push_back(static_cast<char>(c));
    }
    if (!any) return false;
    // A line ending in "\r\n" loses its carriage return, so a password typed or piped with Windows
    // line ends matches.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    *line = QString::fromStdString(text);
    return true;
}

// Echo off for the scope, back on however it is left.
class EchoOff {
public:
    // If tcgetattr fails, as when stdin is not a terminal, nothing is changed and active_ stays
    // false, so the destructor touches nothing. TCSAFLUSH also drops input typed but not yet read.
    EchoOff() {
        if (tcgetattr(STDIN_FILENO, &saved_) != 0) return;
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        active_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff() {
        if (active_) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    // The terminal settings from before; active_ is true only if echo was really turned off, and
    // only then are they put back.
    termios saved_{};
    bool active_ = false;
};

}  // namespace

// The order here is the order --help lists the commands; commandLine looks rows up in this same
// table, so a command's help shows the same syntax and summary.
static const CommandInfo kCommands[] = {
    {"ls", QT_TRANSLATE_NOOP("TCliTool", "[分类]"),
     QT_TRANSLATE_NOOP("TCliTool", "列出帐户（某个分类的，或全部）"), &TCliTool::ls},
    {"search", QT_TRANSLATE_NOOP("TCliTool", "文字"),
     QT_TRANSLATE_NOOP("TCliTool",
                       "查找名称、用户、网址或备注里含有每个词的帐户（不分大小写，不查密码）"),
     &TCliTool::search},
    {"show", QT_TRANSLATE_NOOP("TCliTool", "名称"),
     QT_TRANSLATE_NOOP("TCliTool", "显示名称为此的帐户（密码只在加 --show-password 时显示）"),
     &TCliTool::show},
    {"add", QT_TRANSLATE_NOOP("TCliTool", "名称"), QT_TRANSLATE_NOOP("TCliTool", "增加一个帐户"),
     &TCliTool::add},
    {"export", QT_TRANSLATE_NOOP("TCliTool", "文件"),
     QT_TRANSLATE_NOOP("TCliTool", "把帐户导出为 KeePassXC 格式的 CSV 文件（不加密）"),
     &TCliTool::exportFile},
    {"import", QT_TRANSLATE_NOOP("TCliTool", "文件"),
     QT_TRANSLATE_NOOP("TCliTool",
                       "从 CSV 文件导入帐户（KeePassXC、Bitwarden、Chrome/Edge、Firefox 等）"),
     &TCliTool::importFile},
    {"categories", "", QT_TRANSLATE_NOOP("TCliTool", "列出分类"), &TCliTool::categories},
};

TCliTool::TCliTool(QTextStream& out, QTextStream& err)
    : out_(out), err_(err), readPassword_(&TCliTool::readPasswordFromConsole) {}

// dm_ exists only once openAndLogin got as far as creating it. An exception leaving a destructor
// would end the program, so a close failure is swallowed.
TCliTool::~TCliTool() {
    if (dm_) {
        try {
            dm_->CloseDatabase();
        } catch (const dal::DbError&) {
            // Nothing of the tool's own is left to save.
        }
    }
}

QString TCliTool::defaultDataFile() {
    // Installed beside the program, the tool finds the data file the program uses.
    return DefaultDataFile(QCoreApplication::applicationDirPath());
}

// Without a terminal no prompt is shown and the next line of stdin is read as is. The prompt goes
// to stderr so stdout carries only the command's output.
bool TCliTool::readPasswordFromConsole(const QString& prompt, QString* password) {
    if (!isatty(STDIN_FILENO)) return readLine(password);
    std::fputs(prompt.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    bool ok;
    {
        // Echo is off only for this block; the newline after it stands in for the Enter key the
        // terminal did not echo.
        EchoOff echoOff;
        ok = readLine(password);
    }
    std::fputs("\n", stderr);
    return ok;
}

// Reports a refusal on one line, prefixed by the program name, and gives the status for the caller
// to return.
int TCliTool::fail(const QString& message) {
    err_ << QCoreApplication::applicationName() << ": " << oneLine(message) << Qt::endl;
    return Refused;
}

// Like fail, but adds the --help hint and gives the Usage status.
int TCliTool::usage(const QString& message) {
    err_ << QCoreApplication::applicationName() << ": " << oneLine(message)
         << tr("（用 --help 查看用法）") << Qt::endl;
    return Usage;
}

int TCliTool::run(const QStringList& arguments) {
    // The name is set only if the host has not set one; every message's prefix comes from it.
    if (QCoreApplication::applicationName().isEmpty())
        QCoreApplication::setApplicationName(QStringLiteral("quillbox-cli"));
    // value(0) gives an empty string for an empty list, so no arguments at all ends in the
    // "missing command" usage message.
    const QString first = arguments.value(0);
    if (first.isEmpty()) return usage(tr("缺少命令"));
    if (first == QLatin1String("--help") || first == QLatin1String("-h") ||
        first == QLatin1String("help")) {
        out_ << tr("用法：quillbox-cli 命令 [选项] [参数]") << "\n\n" << tr("命令：") << "\n";
        for (const CommandInfo& c : kCommands)
            out_ << "  " << QString::fromUtf8(c.name).leftJustified(12) << tr(c.summary) << "\n";
        out_ << "\n"
             << tr("每个命令都接受 --db 文件 和 --user 用户；quillbox-cli 命令 --help 显示该命令的"
                   "用法。登录密码从终端读取（不回显），标准输入不是终端时读它的第一行；数据文件设"
                   "有口令时，"
                   "先读口令，再读登录密码。")
             << Qt::endl;
        return Ok;
    }
    if (first == QLatin1String("--version")) {
        out_ << "quillbox-cli " << QUILLBOX_VERSION << Qt::endl;
        return Ok;
    }
    for (const CommandInfo& c : kCommands)
        if (first == QLatin1String(c.name)) {
            try {
                // The whole list goes to the command, command name included at index 0;
                // CommandLine::parse overwrites that slot.
                return (this->*c.run)(arguments);
            } catch (const dal::DbError& e) {
                return fail(e.message());
            }
        }
    return usage(tr("没有这个命令：%1").arg(first));
}

namespace {

// Parses one command's arguments with the options every command has. Returns -1 to go on, or the
// exit status (help shown, or a usage fault reported).
class CommandLine {
public:
    // Every command gets --db, --user and -h/--help; a command adds its own options through
    // parser() before calling parse.
    CommandLine(const QString& command, const QString& argumentsSyntax, const QString& summary)
        : command_(command), syntax_(argumentsSyntax) {
        parser_.setApplicationDescription(summary);
        parser_.addOption({QStringLiteral("db"),
                           tr("数据文件（默认：quillbox 程序所用的数据文件）"), tr("文件")});
        parser_.addOption(
            {QStringLiteral("user"), tr("登录的用户（默认：记住密码的用户）"), tr("用户")});
        parser_.addOption({{QStringLiteral("h"), QStringLiteral("help")}, tr("显示这段说明")});
    }
    QCommandLineParser& parser() { return parser_; }

    // Returns -1 when the command should go on; any other value is the status to return at once.
    // arguments must not be empty, which run ensures.
    int parse(const QStringList& arguments, int minArgs, int maxArgs, QTextStream& out,
              QTextStream& err) {
        QStringList args = arguments;
        // QCommandLineParser takes the first element as the program name, so putting that name
        // there makes it skip the command word.
        args[0] = QCoreApplication::applicationName();
        const auto fault = [&](const QString& message) {
            err << QCoreApplication::applicationName() << ' ' << command_ << ": " << message
                << tr("（用 --help 查看用法）") << Qt::endl;
            return static_cast<int>(TCliTool::Usage);
        };
        if (!parser_.parse(args)) return fault(parser_.errorText());
        if (parser_.isSet(QStringLiteral("help"))) {
            QString help = parser_.helpText();
            // The parser's own first line is a usage line without the command, so it is dropped
            // and replaced by one naming the command and its syntax.
            help = help.mid(help.indexOf(QLatin1Char('\n')) + 1);
            out << tr("用法：quillbox-cli %1 [选项] %2").arg(command_, syntax_).trimmed() << "\n"
                << help << Qt::flush;
            return TCliTool::Ok;
        }
        const qsizetype n = parser_.positionalArguments().size();
        // With ls's limits of 0 to 1, "ls a b" gives n = 2 and reports "b" as the extra argument.
        if (n < minArgs) return fault(tr("缺少参数 %1").arg(syntax_));
        if (n > maxArgs)
            return fault(tr("多余的参数：%1").arg(parser_.positionalArguments().last()));
        return -1;
    }
    QString arg(int i) const { return parser_.positionalArguments().value(i); }
    QString value(const QString& name) const { return parser_.value(name); }
    bool isSet(const QString& name) const { return parser_.isSet(name); }

private:
    QCommandLineParser parser_;
    QString command_;
    QString syntax_;
};

// Builds the parser from the command's table row; nullptr for a name not in kCommands.
std::unique_ptr<CommandLine> commandLine(const QString& name) {
    for (const CommandInfo& c : kCommands)
        if (name == QLatin1String(c.name))
            return std::make_unique<CommandLine>(name, tr(c.arguments), tr(c.summary));
    return nullptr;
}

}  // namespace

// An empty db means the data file beside the program. Returns false after reporting a fault
// through fail; database errors other than the ones handled here are rethrown and reported by run.
bool TCliTool::openAndLogin(const QString& db, const QString& user) {
    const QString file = db.isEmpty() ? defaultDataFile() : db;
    if (!QFileInfo(file).isFile()) {
        fail(tr("数据文件不存在：%1").arg(QDir::toNativeSeparators(file)));
        return false;
    }
    // The first open uses the module's built-in key.
    dm_ = std::make_unique<TDM>();
    try {
        dm_->OpenDatabase(file);
    } catch (const dal::DbError& e) {
        // A file that the built-in key does not open may be one with a passphrase: it is read
        // before the login password.
        if (e.code() != SQLITE_NOTADB || !filekey::MayHavePassphrase(file)) throw;
        QString passphrase;
        if (!readPassword_(tr("数据文件的口令："), &passphrase)) {
            fail(tr("这个数据文件设有口令，没有读到口令"));
            return false;
        }
        // A fresh module gets the derived key, built from the passphrase and the salt read from
        // the file, before it opens the file.
        dm_ = std::make_unique<TDM>();
        dm_->SetFileKey(filekey::PassphraseKey(passphrase, filekey::ReadSalt(file)));
        // The passphrase's characters are overwritten as soon as the key is derived.
        passphrase.fill(QLatin1Char(' '));
        try {
            dm_->OpenDatabase(file);
        } catch (const dal::DbError& again) {
            // SQLITE_NOTADB a second time means the passphrase gave the wrong key.
            if (again.code() != SQLITE_NOTADB) throw;
            fail(tr("数据文件的口令不对！"));
            return false;
        }
    }
    const TAcctStore store(*dm_);
    // Without --user, the store's default user name is taken. When a passphrase is needed it has
    // been read already, so piped stdin holds the passphrase on its first line and the login
    // password on the next.
    const QString userName = user.isEmpty() ? store.defaultUserName() : user;
    QString password;
    if (!readPassword_(tr("%1 的密码：").arg(userName), &password)) {
        fail(tr("没有读到登录密码"));
        return false;
    }
    // The stored remember choice is the program's; logging in here leaves it as it was.
    if (!dm_->Login(userName, password, store.rememberFlag(userName))) {
        fail(tr("用户或密码不对！"));
        return false;
    }
    return true;
}

// One tab-separated line per account: category, name, user, url; cell keeps each value from
// breaking the columns.
static void printList(QTextStream& out, const QList<AccountRecord>& accounts) {
    for (const AccountRecord& a : accounts)
        out << cell(a.category) << '\t' << cell(a.name) << '\t' << cell(a.user) << '\t'
            << cell(a.url) << '\n';
    out.flush();
}

// Takes at most one category. An empty one or the all-categories name is passed on as given; any
// other name must exist, which can only be checked once logged in.
int TCliTool::ls(const QStringList& args) {
    auto cmd = commandLine(QStringLiteral("ls"));
    if (const int s = cmd->parse(args, 0, 1, out_, err_); s >= 0) return s;
    if (!openAndLogin(cmd->value("db"), cmd->value("user"))) return Refused;
    const QString category = cmd->arg(0);
    if (!category.isEmpty() && category != AllCategoriesName() &&
        !dm_->GetCategoryList().contains(category))
        return fail(tr("分类不存在：%1").arg(category));
    printList(out_, TAcctStore(*dm_).accounts(category));
    return Ok;
}

int TCliTool::search(const QStringList& args) {
    auto cmd = commandLine(QStringLiteral("search"));
    if (const int s = cmd->parse(args, 1, 1, out_, err_); s >= 0) return s;
    // A blank search text is refused before any file is opened or password asked.
    if (cmd->arg(0).trimmed().isEmpty()) return usage(tr("要查找的文字是空的"));
    if (!openAndLogin(cmd->value("db"), cmd->value("user"))) return Refused;
    const QList<AccountRecord> found = TAcctStore(*dm_).accounts(QString(), cmd->arg(0));
    // No match is reported as a refusal, not as Ok with no output.
    if (found.isEmpty()) return fail(tr("没有找到含有“%1”的帐户").arg(cmd->arg(0)));
    printList(out_, found);
    return Ok;
}

int TCliTool::show(const QStringList& args) {
    auto cmd = commandLine(QStringLiteral("show"));
    // The option must be added before parse, or the parser would reject --show-password.
    cmd->parser().addOption({QStringLiteral("show-password"), tr("显示密码本身")});
    if (const int s = cmd->parse(args, 1, 1, out_, err_); s >= 0) return s;
    if (!openAndLogin(cmd->value("db"), cmd->value("user"))) return Refused;
    const QList<AccountRecord> found = TAcctStore(*dm_).accounts(QString(), QString(), cmd->arg(0));
    if (found.isEmpty()) return fail(tr("没有名称为“%1”的帐户").arg(cmd->arg(0)));
    const bool showPassword = cmd->isSet("show-password");
    // Every account with the given name is printed, with a blank line between them. The password
    // shows as "***" unless asked for; an empty one is shown empty, so "no password" stays
    // visible. Only the first ten characters of created are printed.
    for (int i = 0; i < found.size(); ++i) {
        const AccountRecord& a = found.at(i);
        if (i > 0) out_ << '\n';
        out_ << tr("类型：") << a.category << '\n'
             << tr("名称：") << a.name << '\n'
             << tr("用户：") << a.user << '\n'
             << tr("密码：")
             << (showPassword || a.password.isEmpty() ? a.password : QStringLiteral("***")) << '\n'
             << tr("网址：") << a.url << '\n'
             << tr("备注：") << a.note << '\n'
             << tr("创建日期：") << a.created.left(10) << '\n';
    }
    out_.flush();
    return Ok;
}

int TCliTool::add(const QStringList& args) {
    auto cmd = commandLine(QStringLiteral("add"));
    QCommandLineParser& p = cmd->parser();
    // These options join the shared ones before parse.
    p.addOption(
        {{QStringLiteral("u"), QStringLiteral("username")}, tr("帐户的用户（必填）"), tr("用户")});
    p.addOption({QStringLiteral("category"), tr("分类（默认：第一个分类）"), tr("分类")});
    p.addOption({QStringLiteral("url"), tr("网址"), tr("网址")});
    p.addOption({QStringLiteral("notes"), tr("备注"), tr("备注")});
    p.addOption({{QStringLiteral("p"), QStringLiteral("password-prompt")},
                 tr("在登录密码之后读入帐户的密码")});
    if (const int s = cmd->parse(args, 1, 1, out_, err_); s >= 0) return s;
    AccountRecord account;
    account.name = cmd->arg(0);
    account.user = cmd->value("username");
    account.url = cmd->value("url");
    account.note = cmd->value("notes");
    // The program keeps no account without a user, so neither may the tool make one.
    if (account.user.isEmpty()) return usage(tr("帐户的用户不能为空（用 -u 指定）"));
    if (!openAndLogin(cmd->value("db"), cmd->value("user"))) return Refused;
    const QStringList categories = dm_->GetCategoryList();
    // Without --category the first category is used; if there are none, value(0) is empty,
    // contains fails and the add is refused.
    account.category = cmd->isSet("category") ? cmd->value("category") : categories.value(0);
    if (!categories.contains(account.category))
        return fail(tr("分类不存在：%1").arg(account.category));
    // The account's password is read after the login password, so piped stdin gives the login
    // password and then the account's; without -p the account gets an empty password.
    if (cmd->isSet("password-prompt") &&
        !readPassword_(tr("帐户 %1 的密码：").arg(account.name), &account.password))
        return fail(tr("没有读到帐户的密码"));
    TAcctStore(*dm_).add(account);
    return Ok;
}

int TCliTool::exportFile(const QStringList& args) {
    auto cmd = commandLine(QStringLiteral("export"));
    cmd->parser().addOption(
        {QStringLiteral("category"), tr("只导出这个分类（默认：全部）"), tr("分类")});
    if (const int s = cmd->parse(args, 1, 1, out_, err_); s >= 0) return s;
    if (!openAndLogin(cmd->value("db"), cmd->value("user"))) return Refused;
    const QString category = cmd->isSet("category") ? cmd->value("category") : AllCategoriesName();
    if (category != AllCategoriesName() && !dm_->GetCategoryList().contains(category))
        return fail(tr("分类不存在：%1").arg(category));
    // The warning goes to stderr before anything is written, so stdout carries only the result
    // line.
    err_ << tr("注意：导出的文件没有加密，拿到它的人都能读出其中的密码；文件只有你自己能读写。")
         << Qt::endl;
    QString error;
    // A negative count means the export failed, with the reason left in error.
    const int count = TAcctExport::exportFile(*dm_, category, cmd->arg(0), &error);
    if (count < 0) return fail(tr("导出失败：%1").arg(error));
    out_ << tr("已导出 %1 个帐户到 %2").arg(count).arg(cmd->arg(0)) << Qt::endl;
    return Ok;
}

int TCliTool::importFile(const QStringList& args) {
    auto cmd = commandLine(QStringLiteral("import"));
    QCommandLineParser& p = cmd->parser();
    p.addOption({QStringLiteral("category"),
                 tr("没有分组的帐户放进这个分类，没有就新建（默认：第一个分类）"), tr("分类")});
    // Both skip/import choices default to "skip" and are checked right after parsing, before the
    // file is read or any password asked.
    p.addOption({QStringLiteral("duplicates"),
                 tr("与已有帐户名称、用户、网址都相同的行：skip 跳过（默认）或 import 导入"),
                 QStringLiteral("skip|import"), QStringLiteral("skip")});
    p.addOption({QStringLiteral("too-long"),
                 tr("名称、用户、密码或分类超过 50 个字的行：skip 跳过（默认）或 import 原样导入"),
                 QStringLiteral("skip|import"), QStringLiteral("skip")});
    p.addOption({QStringLiteral("encoding"), tr("文件的编码：utf-8（默认）或 gbk"), tr("编码"),
                 QStringLiteral("utf-8")});
    p.addOption({QStringLiteral("map"),
                 tr("其他格式的文件：各字段在哪一列，列用序号（从 1 起）或表头的名字，例如 "
                    "name=1,user=2,password=3,url=4,notes=5,group=6"),
                 tr("映射")});
    if (const int s = cmd->parse(args, 1, 1, out_, err_); s >= 0) return s;
    const QString duplicates = cmd->value("duplicates");
    const QString tooLong = cmd->value("too-long");
    const QString encoding = cmd->value("encoding").toLower();
    for (const QString& choice : {duplicates, tooLong})
        if (choice != QLatin1String("skip") && choice != QLatin1String("import"))
            return usage(tr("只能是 skip 或 import：%1").arg(choice));
    // "utf8" is taken as well as "utf-8"; the value was lowercased, so "UTF-8" passes too.
    if (encoding != QLatin1String("utf-8") && encoding != QLatin1String("utf8") &&
        encoding != QLatin1String("gbk"))
        return usage(tr("不认识的编码：%1").arg(encoding));

    TAcctImport import;
    if (!import.readFile(cmd->arg(0),
                         encoding == QLatin1String("gbk") ? CsvEncoding::Gbk : CsvEncoding::Utf8)) {
        QString message = import.error().message;
        // When the reader thinks the file may be GBK, the message suggests --encoding gbk.
        if (import.error().mayBeGbk) message += tr("可加 --encoding gbk 按 GBK 读取。");
        return fail(tr("没有导入：%1").arg(message));
    }
    if (cmd->isSet("map")) {
        ColumnMap map;
        // Each pair is field=column. The key is lowercased and matched against each field's
        // AcctFieldKey; a number is taken as 1-based, so "user=2" gives index 1, and anything else
        // is looked up among the header names.
        for (const QString& pair : cmd->value("map").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString key = pair.section(QLatin1Char('='), 0, 0).trimmed().toLower();
            const QString column = pair.section(QLatin1Char('='), 1).trimmed();
            int field = -1;
            for (int f = 0; f < AcctFieldCount; ++f)
                if (AcctFieldKey(static_cast<AcctField>(f)) == key) field = f;
            bool number = false;
            int index = column.toInt(&number) - 1;
            if (!number) index = static_cast<int>(import.header().indexOf(column));
            // Refused for an unknown field, for column 0 or a header name not found (both give
            // index -1), or for a column past the header.
            if (field < 0 || index < 0 || index >= import.header().size())
                return usage(tr("看不懂的映射：%1").arg(pair));
            map[static_cast<AcctField>(field)] = index;
        }
        import.setColumns(map);
    }
    // The format is checked before login, so an unreadable file asks for no password.
    if (!import.columns().usable())
        return fail(tr("认不出这个文件的格式（表头：%1），请用 --map 指定各列")
                        .arg(import.header().join(QLatin1Char(','))));
    if (!openAndLogin(cmd->value("db"), cmd->value("user"))) return Refused;
    const QString fallback =
        cmd->isSet("category") ? cmd->value("category") : dm_->GetCategoryList().value(0);
    // The fallback category may be neither blank nor the all-categories name.
    if (fallback.trimmed().isEmpty() || fallback == AllCategoriesName())
        return usage(tr("不能用这个分类：%1").arg(fallback));
    import.prepare(*dm_, fallback);
    import.setImportDuplicates(duplicates == QLatin1String("import"));
    import.setImportTooLong(tooLong == QLatin1String("import"));
    // Rows left out for being duplicates or too long are listed on stderr with their line and
    // reason; empty rows pass silently.
    for (const ImportRow& row : import.rows())
        if (!row.include && !row.empty)
            err_ << tr("跳过第 %1 行（%2）：%3")
                        .arg(row.line)
                        .arg(row.duplicate ? tr("重复") : tr("超长：") + row.tooLong.join(tr("、")))
                        .arg(cell(row.name))
                 << '\n';
    const int count = import.commit(*dm_);
    // The skipped figure is recordCount() less the rows committed.
    out_ << tr("已导入 %1 个帐户，跳过 %2 行").arg(count).arg(import.recordCount() - count)
         << Qt::endl;
    return Ok;
}

int TCliTool::categories(const QStringList& args) {
    auto cmd = commandLine(QStringLiteral("categories"));
    // Takes no arguments and prints one category name per line.
    if (const int s = cmd->parse(args, 0, 0, out_, err_); s >= 0) return s;
    if (!openAndLogin(cmd->value("db"), cmd->value("user"))) return Refused;
    for (const QString& name : dm_->GetCategoryList()) out_ << name << '\n';
    out_.flush();
    return Ok;
}
