/*
 * Turns the Exec value of a desktop entry into an argument list and starts the program directly,
 * without a shell. tokenize() splits the line and remembers for each character whether it was
 * quoted, execArguments() uses that to expand field codes, and launchDetached() resolves the
 * program and starts it. No files or URLs are ever passed, so the codes for them expand to
 * nothing.
 */
#include "platform/Applications.h"

#include <QProcess>
#include <QStandardPaths>

#include <vector>

namespace pm::apps {
namespace {

// A character of an argument and whether it stood inside double quotes:
// field codes are expanded only outside quotes.
struct Char {
    QChar c;
    bool quoted;
};
using Token = std::vector<Char>;

Result<std::vector<Token>> tokenize(const QString& exec)
{
    using R = Result<std::vector<Token>>;
    std::vector<Token> tokens;
    Token current;
    bool inToken = false, inQuotes = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (inQuotes) {
            // A closing quote does not end the token: a"b c"d is the single argument "ab cd".
            if (c == u'"') {
                inQuotes = false;
            } else if (c == u'\\' && i + 1 < exec.size() && QStringView(u"\"`$\\").contains(exec[i + 1])) {
                current.push_back({exec[++i], true});
            } else {
                current.push_back({c, true});
            }
            continue;
        }
        if (c == u' ' || c == u'\t' || c == u'\n') {
            if (inToken)
                tokens.push_back(std::move(current));
            // A moved-from vector has no guaranteed content, so it is cleared before the next
            // token.
            current.clear();
            inToken = false;
        } else if (c == u'"') {
            // inToken is set even if nothing follows before the closing quote, so "" yields an
            // empty argument instead of none.
            inQuotes = inToken = true;
        } else {
            current.push_back({c, false});
            inToken = true;
        }
    }
    if (inQuotes)
        return R::failure(QStringLiteral("Exec line has an unclosed quote"));
    if (inToken)
        tokens.push_back(std::move(current));
    return tokens;
}

} // namespace

Result<QStringList> execArguments(const DesktopEntry& entry)
{
    using R = Result<QStringList>;
    auto tokens = tokenize(entry.exec);
    if (!tokens)
        return R::failure(QStringLiteral("%1: %2").arg(entry.id, tokens.error()));
    QStringList args;
    for (const Token& t : *tokens) {
        // A field code standing alone may vanish or become two arguments.
        if (t.size() == 2 && t[0].c == u'%' && !t[0].quoted) {
            const char16_t code = t[1].c.unicode();
            // The whole argument is dropped: `foo %U` gives just foo, with no empty argument after
            // it. Within a longer one only the code goes, so `--file=%f` becomes `--file=`.
            if (QStringView(u"fFuUdDnNvm").contains(QChar(code)))
                continue;
            if (code == u'i') {
                if (!entry.icon.isEmpty())
                    args << QStringLiteral("--icon") << entry.icon;
                continue;
            }
        }
        QString arg;
        for (std::size_t i = 0; i < t.size(); ++i) {
            // A percent sign from inside quotes is plain text and starts no field code.
            if (t[i].c != u'%' || t[i].quoted) {
                arg += t[i].c;
                continue;
            }
            if (i + 1 == t.size())
                return R::failure(QStringLiteral("%1: Exec line ends in a lone %").arg(entry.id));
            const QChar code = t[++i].c;
            switch (code.unicode()) {
            case '%':
                arg += u'%';
                break;
            case 'c':
                arg += entry.name;
                break;
            case 'k':
                arg += entry.filePath;
                break;
            case 'i':
                // Embedded in a longer argument, %i gives the bare icon name; the --icon pair
                // above is for the code standing alone.
                arg += entry.icon;
                break;
            case 'f':
            case 'F':
            case 'u':
            case 'U':
            case 'd':
            case 'D':
            case 'n':
            case 'N':
            case 'v':
            case 'm':
                break;
            default:
                return R::failure(QStringLiteral("%1: Exec line has the unknown field code %%2").arg(entry.id, code));
            }
        }
        args << arg;
    }
    // Catches an empty line, one made only of dropped codes, and a first argument of "".
    // launchDetached() relies on it when it takes the first item.
    if (args.isEmpty() || args.front().isEmpty())
        return R::failure(QStringLiteral("%1: Exec line names no program").arg(entry.id));
    return args;
}

Result<qint64> launchDetached(const DesktopEntry& entry)
{
    using R = Result<qint64>;
    auto args = execArguments(entry);
    if (!args)
        return R::failure(args.error());
    QStringList argv = args.value();
    QString program = argv.takeFirst();
    // A bare name is resolved beforehand so that a missing program gets its own message. A name
    // with a slash is used as it stands.
    if (!program.contains(u'/')) {
        const QString found = QStandardPaths::findExecutable(program);
        if (found.isEmpty())
            return R::failure(QStringLiteral("The program %1 of %2 is not installed").arg(program, entry.id));
        program = found;
    }
    qint64 pid = 0;
    // The program outlives this process. With an empty working directory it inherits ours.
    if (!QProcess::startDetached(program, argv, entry.workingDirectory, &pid))
        return R::failure(QStringLiteral("Cannot start %1").arg(program));
    return pid;
}

} // namespace pm::apps
