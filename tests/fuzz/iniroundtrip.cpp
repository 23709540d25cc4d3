/*
 * Performs one INI write on a file taken from the input and compares what can be read, and the
 * file's bytes, before and after. checkIniRoundTrip splits the request from the file, collects
 * probe names and records their values. It then writes, checks the changed lines, reads the probes
 * again in the same order and repeats the write. A refused write ends the check early, after the
 * file is compared with its original bytes.
 */
#include "tests/fuzz/iniroundtrip.h"

#include "settings/inifile.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace {

// Passed as the default to readString, so that a key which is not there can be told from one with
// an empty value.
const QString kAbsent = QStringLiteral("\x01<absent>");

bool store(const QString &path, QByteArrayView bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes.data(), bytes.size()) == bytes.size();
}

// A file that cannot be opened gives a marker instead of an empty array, so it does not compare
// equal to an empty file.
QByteArray load(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("\x01<missing>");
}

// The limit counts names already in the list, including the request's own. The duplicate test is
// case-sensitive, so "Form" and "form" can both become probes.
void addName(QStringList &names, const QString &name, qsizetype limit)
{
    if (names.size() < limit && !name.isEmpty() && !names.contains(name))
        names.append(name);
}

// Names worth probing, found without the library's own parsing: text between "[" and "]", and
// text before "=", on any line.
void probeNames(const QByteArray &file, QStringList &sections, QStringList &keys)
{
    for (const QByteArray &line : file.split('\n')) {
        const qsizetype open = line.indexOf('[');
        const qsizetype close = line.indexOf(']', open + 1);
        // Without a closing bracket the length is -1, which takes the rest of the line.
        if (open >= 0)
            addName(sections, QString::fromUtf8(line.mid(open + 1, close < 0 ? -1 : close - open - 1)).trimmed(), 3);
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            addName(keys, QString::fromUtf8(line.left(eq)).trimmed(), 4);
    }
}

QString expectedReadOf(const QString &value)
{
    if (value.size() <= 2047)
        return value;
    // Index 2046 is the last unit kept. If it is the first half of a surrogate pair, the cut moves
    // one unit back so that the pair is not split.
    return value.left(value[2046].isHighSurrogate() ? 2046 : 2047);
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Lines as reading sees them: a line ends at "\r\n" or "\n"; a lone "\r" is content.
QList<QByteArray> linesWithoutEnds(QByteArray bytes)
{
    // Text ending in a line end yields an empty last element: "a\n" becomes "a" and "".
    return bytes.replace("\r\n", "\n").split('\n');
}

// The file may change in one run of lines only: at most one old line replaced, at most three new.
// A line end may be added to an unterminated last line.
bool changedLocally(const QByteArray &before, const QByteArray &after)
{
    const QList<QByteArray> a = linesWithoutEnds(before);
    const QList<QByteArray> b = linesWithoutEnds(after);
    qsizetype prefix = 0;
    while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix])
        ++prefix;
    qsizetype suffix = 0;
    // The suffix may only use lines the prefix left over, or repeated equal lines would be counted
    // twice.
    while (suffix < a.size() - prefix && suffix < b.size() - prefix
           && a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix])
        ++suffix;
    // For example, "a" growing to "a\nk=v\n" has a common prefix of one line, leaving no old line
    // and two new ones ("k=v" and the empty tail), which passes.
    return a.size() - prefix - suffix <= 1 && b.size() - prefix - suffix <= 3;
}

std::string describe(const char *what, const QString &section, const QString &key)
{
    return std::string(what) + " [" + section.toStdString() + "] " + key.toStdString();
}

} // namespace

std::string checkIniRoundTrip(QByteArrayView input, const QString &scratchPath)
{
    // Without a newline the whole input is the file and the request is empty, so the write becomes
    // FormTop=107 in section Form.
    const qsizetype nl = input.indexOf('\n');
    const QByteArrayView request = nl < 0 ? QByteArrayView() : input.first(nl);
    const QByteArray file = (nl < 0 ? input : input.sliced(nl + 1)).toByteArray();
    QStringList fields = QString::fromUtf8(request).split(u'|');
    const QString section = fields.size() > 0 && !fields[0].isEmpty() ? fields[0] : QStringLiteral("Form");
    const QString key = fields.size() > 1 ? fields[1] : QStringLiteral("FormTop");
    // The value may itself contain the separator: "A|B|x|y" writes "x|y". An empty key field stays
    // empty, whereas an empty section falls back to Form.
    const QString value = fields.size() > 2 ? fields.mid(2).join(u'|') : QStringLiteral("107");

    if (!store(scratchPath, file))
        return "cannot store the scratch file";

    QStringList sections{section};
    QStringList keys{key};
    probeNames(file, sections, keys);
    IniFile ini(scratchPath);
    std::vector<QString> before;
    for (const QString &s : sections)
        for (const QString &k : keys)
            before.push_back(ini.readString(s, k, kAbsent));
    (void)ini.readInteger(section, key, -1);

    try {
        ini.writeString(section, key, value);
    } catch (const SettingsError &error) {
        if (!std::string(error.what()).starts_with("Cannot write settings file " + scratchPath.toStdString() + ": "))
            return std::string("refusal does not name the file: ") + error.what();
        if (load(scratchPath) != file)
            return "a refused write changed the file";
        return {};
    }

    const QByteArray written = load(scratchPath);
    if (!changedLocally(file, written))
        return "the write changed more than the key's own line";

    // Counts through the same nested order that filled the earlier values, so before[i] belongs to
    // this section and key. It must advance for every pair, including the written one.
    std::size_t i = 0;
    for (const QString &s : sections)
        for (const QString &k : keys) {
            const QString now = ini.readString(s, k, kAbsent);
            // Probes that differ from the request only in case name the same entry, so they must
            // show the new value as well.
            if (sameName(s, section) && sameName(k, key)) {
                if (now != expectedReadOf(value))
                    return describe("the written value does not read back at", s, k);
            } else if (now != before[i]) {
                return describe("a write changed another key's value at", s, k);
            }
            ++i;
        }

    ini.writeString(section, key, value);
    if (load(scratchPath) != written)
        return "writing the same value again changed the file";
    return {};
}
