/*
 * Reads INI text into a section table whose section and key names are lowercased, and writes such
 * a table back as a whole file. ParseIniText cuts the text into lines and passes each one to
 * Parser. Parser remembers the current section, and the slot of the keys that come before any
 * header. ParseIniFile reads the file within FileLimit and reports through FileRead whether it was
 * missing, refused or read. WriteIniFile writes only sections that have a name, so keys placed
 * before the first header are not written back. A failed save is logged through SaveNote.
 */
#include "IniFileText.h"

#include "WholeFileWrite.h"
#include "WorkingFiles.h"

#include <QFile>
#include <QtGlobal>

#include <string_view>

namespace IniFileText {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

QByteArray TrimmedRight(QByteArray text) {
    qsizetype n = text.size();
    while (n > 0 && IsSpace(text.at(n - 1)))
        --n;
    text.truncate(n);
    return text;
}

// Latin-1 maps each byte to one character and back, so the byte count stays the same and only
// letters change case.
QByteArray Lowered(const QByteArray& text) { return QString::fromLatin1(text).toLower().toLatin1(); }

// The value after "=" and its blanks, or null when the line holds none: "quoted", 'quoted' (each
// up to its closing quote or the end of the line), else bare up to the first '#'.
QByteArray Value(const QByteArray& rest) {
    // An empty quoted value such as `""` falls through to the bare case, which returns the two
    // quote characters. KeyLine then turns them into an empty string. `"a b" # x` gives `a b`, and
    // an unclosed `"abc` gives `abc`.
    for (char quote : {'"', '\''}) {
        if (rest.startsWith(quote)) {
            const qsizetype close = rest.indexOf(quote, 1);
            const QByteArray inside = close < 0 ? rest.mid(1) : rest.mid(1, close - 1);
            if (!inside.isEmpty())
                return inside;
        }
    }
    // `5 # note` gives `5 ` here, and KeyLine trims it to `5`. `key=` and `key=#x` give null, so
    // KeyLine ignores the line.
    const qsizetype hash = rest.indexOf('#');
    const QByteArray bare = hash < 0 ? rest : rest.left(hash);
    return bare.isEmpty() ? QByteArray() : bare;
}

class Parser {
public:
    Parser() : table_(std::make_unique<TIniSectionTable>()) {}

    void Line(QByteArray line) {
        qsizetype i = 0;
        while (i < line.size() && IsSpace(line.at(i)))
            ++i;
        line = line.mid(i);
        // The line end is no part of a section name.
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        // Line ends are dropped here, so a line made only of blanks is empty and skipped.
        if (line.isEmpty() || line.startsWith('#'))
            return;
        // A lone `[` or a line starting `[]` is no header and goes to KeyLine, which ignores it
        // unless it holds '='. When `]` is missing, the rest of the line becomes the name.
        if (line.startsWith('[') && line.size() > 1 && line.at(1) != ']') {
            const qsizetype close = line.indexOf(']');
            Section(Lowered(close < 0 ? line.mid(1) : line.mid(1, close - 1)));
            return;
        }
        KeyLine(line);
    }

    std::unique_ptr<TIniSectionTable> Take() { return std::move(table_); }

private:
    void Section(const QByteArray& name) {
        // A header seen again keeps its existing list, so a section split across the file is
        // merged into one.
        current_ = name.left(TIniSectionTable::NameLimit);
        if (table_->Find(current_) == nullptr)
            table_->Set(current_, TIniKeyList());
    }

    void KeyLine(const QByteArray& line) {
        const qsizetype eq = line.indexOf('=');
        // The line is skipped when it has no '=' or when '=' is its first character, which would
        // leave the key empty.
        if (eq <= 0)
            return;
        qsizetype start = eq + 1;
        while (start < line.size() && IsSpace(line.at(start)))
            ++start;
        QByteArray value = Value(line.mid(start));
        if (value.isNull())
            return;
        value = TrimmedRight(value);
        // Checked after trimming, so `''` and `""` become an empty value, which is stored, rather
        // than null, which is skipped.
        if (value == "\"\"" || value == "''")
            value = QByteArray("");
        List().Set(Lowered(TrimmedRight(line.left(eq))), value);
    }

    // The current section's list, created when missing (the unnamed one before any header).
    TIniKeyList& List() {
        // Before any header current_ is empty. The list made for it is kept by slot, so every
        // later key before the first header goes into that same list.
        if (TIniKeyList* named = table_->Find(current_))
            return *named;
        if (unnamedSlot_ < 0)
            unnamedSlot_ = table_->Set(current_, TIniKeyList());
        return table_->ListAt(unnamedSlot_);
    }

    std::unique_ptr<TIniSectionTable> table_;
    QByteArray current_;
    int unnamedSlot_ = -1; // the slot of the keys before the first section, once they have one
};

} // namespace

std::unique_ptr<TIniSectionTable> ParseIniText(const QByteArray& text) {
    Parser parser;
    qsizetype pos = 0;
    while (pos < text.size()) {
        // Each piece keeps its '\n', which Line strips. A line longer than LineLimit is cut into
        // pieces, and each piece is parsed as a line of its own.
        const qsizetype newline = text.indexOf('\n', pos);
        qsizetype end = newline < 0 ? text.size() : newline + 1;
        end = std::min(end, pos + LineLimit);
        parser.Line(text.mid(pos, end - pos));
        pos = end;
    }
    return parser.Take();
}

std::unique_ptr<TIniSectionTable> ParseIniFile(const QString& path, FileRead* how) {
    FileRead ignored = FileRead::Read;
    // When how is null, results go to a local value, so the code below can always assign them.
    FileRead& result = how != nullptr ? *how : ignored;
    result = FileRead::Missing;
    if (path.isEmpty())
        return nullptr;
    const WorkingFiles::Contents read = WorkingFiles::ReadBounded(path, FileLimit);
    if (!read.note.isEmpty())
        qDebug("%s", read.note.constData());
    // If nothing was opened and there is no note, the result is Missing. Any note means Refused,
    // even when the file was opened.
    if (!read.opened && read.note.isEmpty())
        return nullptr;
    if (!read.opened || !read.note.isEmpty()) {
        result = FileRead::Refused;
        return nullptr;
    }
    result = FileRead::Read;
    return ParseIniText(read.bytes);
}

namespace {

// The debug line of a save that failed or was refused; empty for a save that succeeded.
QByteArray SaveNote(const QString& path, const WholeFileWrite::Outcome& outcome) {
    using WholeFileWrite::Step;
    const QByteArray name = path.toLocal8Bit();
    const QByteArray head = "main: catalogue: " + name + " not saved: ";
    // qt_error_string reads the system's text safely from any thread (the port scan saves
    // main.ini on the driver thread).
    const QByteArray error =
        outcome.error != 0 ? " (" + qt_error_string(outcome.error).toLocal8Bit() + ")" : QByteArray();
    const QByteArray kept = "; " + name + " is left as it was";
    switch (outcome.failed) {
    // WriteIniFile calls this only for an outcome that was not saved, so this empty case is never
    // logged.
    case Step::None:
        return QByteArray();
    case Step::NoPath:
        return head + "no file name";
    case Step::Folder:
        return head + "a folder stands in its place";
    case Step::NotRegular:
        return head + "it is not a regular file, and a save replaces nothing else" + kept;
    case Step::DanglingLink:
        return head + "it is a link to nothing, and a save never creates the file a link names" + kept;
    case Step::OtherFolder:
        return head + "it is a link to a file of another folder, and a save never writes outside its folder" + kept;
    case Step::Examine:
        return head + "its place cannot be examined" + error;
    case Step::Create:
        return head + "no file can be created beside it" + error + kept;
    case Step::Permissions:
        return head + "the new file beside it cannot take the old one's permissions" + error + kept;
    case Step::TooLarge:
        return head + "its text is longer than the process may write into a file" + error + kept;
    case Step::Write:
        return head + "writing the new file beside it failed" + error + kept;
    case Step::Sync:
        return head + "the new file beside it cannot be flushed to disk" + error + kept;
    case Step::Close:
        return head + "the new file beside it cannot be closed" + error + kept;
    case Step::Rename:
        return head + "the new file cannot be put in its place" + error + kept;
    }
    // Reached only for a Step value that none of the cases above covers.
    return head + "unknown failure" + error;
}

} // namespace

bool WriteIniFile(const TIniSectionTable* table, const QString& path) {
    if (table == nullptr || path.isEmpty())
        return false;
    QByteArray text;
    for (int s = 0; s < table->Count(); ++s) {
        // The unnamed section is skipped, along with keys that have empty names.
        if (table->NameAt(s).isEmpty())
            continue;
        text += '[' + table->NameAt(s) + "]\n";
        const TIniKeyList& list = table->ListAt(s);
        for (int k = 0; k < list.Count(); ++k)
            if (!list.NameAt(k).isEmpty())
                text += list.NameAt(k) + '=' + list.ValueAt(k) + '\n';
    }
    // Whole beside it, then renamed over it; never rewritten in place, never through a link to
    // nothing, never over anything but a regular file.
    const std::string_view bytes(text.constData(), static_cast<std::size_t>(text.size()));
    // The path is encoded with QFile::encodeName for the file system. Refuse makes the write stop
    // at the odd places that SaveNote names: folders, files that are not regular, dangling links
    // and links into other folders.
    const WholeFileWrite::Outcome saved =
        WholeFileWrite::Write(QFile::encodeName(path).toStdString(), bytes, WholeFileWrite::OddPlaces::Refuse);
    // On failure the reason is logged and false is returned.
    if (!saved.Saved()) {
        qDebug("%s", SaveNote(path, saved).constData());
        return false;
    }
    return true;
}

} // namespace IniFileText
