#include "HexLineEdit.h"

#include "Exception.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>

HexLineEdit::HexLineEdit(std::function<bool()> overwrite, QWidget* parent)
    : QLineEdit(parent), overwrite_(std::move(overwrite)) {
    setContextMenuPolicy(Qt::NoContextMenu);
    // Dropped text goes through the key logic; rows of unknown requests carry none and go on to
    // the page under the editor.
    setAcceptDrops(true);
    setDragEnabled(false);
    // An input method would turn the keys into commits and take them past the key logic.
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

HexKeyPress HexLineEdit::PressOf(const QKeyEvent& event) {
    const int key = event.key();
    // A modifier alone is half of the key it modifies (Shift for an upper-case digit), whatever
    // modifiers the platform reports with it; a lock key only switches a state of the keyboard.
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return {HexKey::Modifier};
    default: break;
    }
    // With Ctrl or Alt a letter is a command, not a digit (Ctrl+C must not type a c).
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return {HexKey::Other};
    switch (key) {
    case Qt::Key_Backspace: return {HexKey::Backspace};
    case Qt::Key_Delete: return {HexKey::Delete};
    case Qt::Key_Left: return {HexKey::Left};
    case Qt::Key_Right: return {HexKey::Right};
    case Qt::Key_Up: return {HexKey::Up};
    case Qt::Key_Down: return {HexKey::Down};
    default: break;
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return {HexKey::Digit, static_cast<char>('0' + (key - Qt::Key_0))};
    if (key >= Qt::Key_A && key <= Qt::Key_F) return {HexKey::Digit, static_cast<char>('a' + (key - Qt::Key_A))};
    return {HexKey::Other};
}

int HexLineEdit::Caret() const { return hasSelectedText() ? selectionStart() : cursorPosition(); }

HexEditorState HexLineEdit::ReadState() const {
    return {text().toStdString(), Caret(), hasSelectedText() ? static_cast<int>(selectedText().size()) : 0, limit_};
}

void HexLineEdit::WriteState(const HexEditorState& state) {
    const QString text = QString::fromStdString(state.Text);
    if (text != this->text()) setText(text);
    deselect();
    if (state.SelLength > 0) setSelection(state.Caret, state.SelLength);
    else setCursorPosition(state.Caret);
}

void HexLineEdit::Fail(const char* phase, const std::exception& e) {
    const std::string message = objectName().toStdString() + phase + ExceptionMessage(e);
    if (failures_) failures_(message);
}

bool HexLineEdit::event(QEvent* event) {
    // Tab and Shift+Tab are keys like any other here: refused, so they do not move the focus.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QLineEdit::event(event);
}

void HexLineEdit::keyPressEvent(QKeyEvent* event) {
    event->accept();
    if (ownKeys_ && ownKeys_(*event)) return;
    if (isReadOnly()) return;
    if (event->matches(QKeySequence::Paste)) {
        // Ctrl+Shift+Insert takes the primary selection where the platform has one, as Qt's own
        // line edit does; the key's release follows as for any key.
        QClipboard* clipboard = QGuiApplication::clipboard();
        const bool selection = event->key() == Qt::Key_Insert && event->modifiers().testFlag(Qt::ControlModifier) &&
                               clipboard->supportsSelection();
        Take(clipboard->text(selection ? QClipboard::Selection : QClipboard::Clipboard));
        return;
    }
    try {
        machine_.SetState(ReadState());
        const HexKeyOutcome outcome = machine_.KeyDown(PressOf(*event), overwrite_ && overwrite_());
        WriteState(machine_.State());
        if (outcome.Beep) {
            ++beeps_;
            QApplication::beep();
        }
        if (outcome.TextChanged) emit hexEdited(text());
    } catch (const std::exception& e) {
        Fail("KeyDown function error:\n", e);
    }
}

void HexLineEdit::keyReleaseEvent(QKeyEvent* event) {
    event->accept();
    // A held key repeats its press; the text is re-formed once, when it is let go.
    if (event->isAutoRepeat() || isReadOnly()) return;
    try {
        machine_.SetState(ReadState());
        const HexKeyOutcome outcome = machine_.KeyUp(PressOf(*event).Key);
        WriteState(machine_.State());
        if (outcome.TextChanged) emit hexEdited(text());
    } catch (const std::exception& e) {
        Fail("KeyUp function error:\n", e);
    }
    emit keyReleased(event->key());
}

bool HexLineEdit::Take(const QString& text, std::optional<int> at) {
    if (isReadOnly()) return false;
    try {
        HexEditorState state = ReadState();
        if (at) state = {state.Text, *at, 0, state.MaxLength};
        machine_.SetState(state);
        const HexKeyOutcome outcome = machine_.Paste(text.toStdString(), overwrite_ && overwrite_());
        if (outcome.Beep) {
            ++beeps_;
            QApplication::beep();
            return false;
        }
        WriteState(machine_.State());
        if (outcome.TextChanged) emit hexEdited(this->text());
        return true;
    } catch (const std::exception& e) {
        Fail("KeyDown function error:\n", e);
        return false;
    }
}

bool HexLineEdit::InsertAsTyped(const QString& text, std::optional<int> at) {
    if (!Take(text, at)) return false;
    // A text without digits typed nothing, so nothing is released either.
    if (!text.trimmed().isEmpty()) emit keyReleased(Qt::Key_Paste);
    return true;
}

void HexLineEdit::PutBack(const QString& held) {
    const int caret = cursorPosition() - static_cast<int>(text().size() - held.size());
    setText(held);
    setCursorPosition(std::clamp(caret, 0, static_cast<int>(held.size())));
}

void HexLineEdit::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::MiddleButton) {
        QLineEdit::mouseReleaseEvent(event);
        return;
    }
    // The primary selection, where the platform has one, at the caret the press put under the
    // pointer; never as Qt's line edit would paste it, past the key logic.
    event->accept();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection()) InsertAsTyped(clipboard->text(QClipboard::Selection));
}

bool HexLineEdit::TakesDrop(const QDropEvent& event) const {
    return !isReadOnly() && event.mimeData() != nullptr && event.mimeData()->hasText();
}

void HexLineEdit::dragEnterEvent(QDragEnterEvent* event) {
    if (TakesDrop(*event)) event->acceptProposedAction();
    else event->ignore();
}

void HexLineEdit::dragMoveEvent(QDragMoveEvent* event) {
    if (TakesDrop(*event)) event->acceptProposedAction();
    else event->ignore();
}

void HexLineEdit::dropEvent(QDropEvent* event) {
    if (!TakesDrop(*event)) {
        event->ignore();
        return;
    }
    // Where the text is let go, as typed there; refused, the source keeps it.
    if (InsertAsTyped(event->mimeData()->text(), cursorPositionAt(event->position().toPoint()))) {
        event->acceptProposedAction();
    } else {
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
    }
}

void HexLineEdit::inputMethodEvent(QInputMethodEvent* event) {
    // Only a commit is text; what is still being composed never shows here.
    event->accept();
    if (!event->commitString().isEmpty()) InsertAsTyped(event->commitString());
}

void HexLineEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    emit entered();
}

void HexLineEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    emit left();
}
