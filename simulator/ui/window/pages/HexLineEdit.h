#pragma once
// The window's one-line hex editor: a line edit whose every key goes through the shared key logic
// (HexKeyMachine), so the four hex editors of the window behave alike; Tab too, which the key
// logic refuses as it refuses Home (a modifier or lock key alone it lets pass without a beep). The
// editor's owner takes the keys it handles itself first (Enter and Esc of the request tree's data
// editor, say) through the own-keys hook; every other key is the machine's.
//
// Text that arrives in one piece (Ctrl+V or Shift+Insert from the clipboard, a middle click from
// the primary selection, a drop of text, an input method's commit) goes in as the keys of its
// digits would, or not at all with one beep (HexKeyMachine::Paste): a word, a line break or a
// byte past the locked length never reaches the text, the file or the bus. There is no context
// menu (its Cut, Delete and Undo would edit past the key logic). The length limit of "Lock
// Length" lives in the machine (a line edit's own limit would cut a longer text that is set).
#include "HexKeyMachine.h"

#include <QLineEdit>

#include <functional>
#include <optional>
#include <string>

class HexLineEdit final : public QLineEdit {
    Q_OBJECT
public:
    // overwrite: the window's mode at the moment of each key (true: overwrite, false: insert).
    explicit HexLineEdit(std::function<bool()> overwrite, QWidget* parent = nullptr);

    // Keys the owner handles before the key logic; true: taken, the editor does nothing more.
    void SetOwnKeys(std::function<bool(const QKeyEvent&)> ownKeys) { ownKeys_ = std::move(ownKeys); }
    // Where a failure of the key logic is shown ("<name>KeyDown function error:\n" + message).
    void SetFailureSink(std::function<void(const std::string&)> sink) { failures_ = std::move(sink); }
    // Lock Length: the most characters typing may make; 0: no limit.
    void SetLengthLimit(int characters) { limit_ = characters; }
    int LengthLimit() const { return limit_; }
    // The caret as the key logic sees it: the start of the selection when there is one.
    int Caret() const;
    // Times a refused key or text beeped.
    int Beeps() const { return beeps_; }

    // Text arriving in one piece (the primary selection, a drop, an input method) at the caret,
    // or at the position given: its digits as typed, then a release as a key's (keyReleased with
    // Qt::Key_Paste), so the owner follows as it follows keys. False when refused (one beep, the
    // editor as it was) or read-only.
    bool InsertAsTyped(const QString& text, std::optional<int> at = std::nullopt);
    // An edit the owner refused: the text it holds shown again, the caret where the refused
    // digits went in (as far before the end as it was), so typing goes on from there.
    void PutBack(const QString& held);

    // How a Qt key reaches the key logic.
    static HexKeyPress PressOf(const QKeyEvent& event);

signals:
    // A key changed the text (not setText).
    void hexEdited(const QString& text);
    // A key was released, after the text was re-formed; Qt::Key_Paste after a text that came in
    // one piece otherwise than by a key.
    void keyReleased(int key);
    void entered();
    void left();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    HexEditorState ReadState() const;
    void WriteState(const HexEditorState& state);
    // The key logic's paste of text at the caret (or at the position given); false when refused.
    bool Take(const QString& text, std::optional<int> at = std::nullopt);
    bool TakesDrop(const QDropEvent& event) const;
    void Fail(const char* phase, const std::exception& e);

    std::function<bool()> overwrite_;
    std::function<bool(const QKeyEvent&)> ownKeys_;
    std::function<void(const std::string&)> failures_;
    HexKeyMachine machine_;
    int limit_ = 0;
    int beeps_ = 0;
};
