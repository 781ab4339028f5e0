#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <memory>

class TDM;

// quillbox-cli: the accounts of the program's database from a shell, for scripts and backups.
// Each run opens the file, logs in, does one thing and closes; the program may have the same file
// open meanwhile (the data layer's optimistic rules hold between them).
class TCliTool {
public:
    enum Status { Ok = 0, Refused = 1, Usage = 2 };

    // Reads the login password (and, for add -p, the account's): from the terminal without echo,
    // or one line of standard input when that is no terminal. Replaceable for tests.
    using PasswordReader = std::function<bool(const QString& prompt, QString* password)>;

    TCliTool(QTextStream& out, QTextStream& err);
    ~TCliTool();

    int run(const QStringList& arguments);
    void setPasswordReader(PasswordReader reader) { readPassword_ = std::move(reader); }

    static bool readPasswordFromConsole(const QString& prompt, QString* password);
    // The program's own data file: data/data.db in the folder the tool is installed in.
    static QString defaultDataFile();

    // The commands; `arguments` starts with the command's name.
    int ls(const QStringList& args);
    int search(const QStringList& args);
    int show(const QStringList& args);
    int add(const QStringList& args);
    int exportFile(const QStringList& args);
    int importFile(const QStringList& args);
    int categories(const QStringList& args);

private:
    int fail(const QString& message);
    int usage(const QString& message);
    bool openAndLogin(const QString& db, const QString& user);

    QTextStream& out_;
    QTextStream& err_;
    PasswordReader readPassword_;
    std::unique_ptr<TDM> dm_;
};
