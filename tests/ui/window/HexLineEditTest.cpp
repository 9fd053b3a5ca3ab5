// The Qt hex editor over the shared key logic: the same tables of key cases and of texts arriving
// in one piece as the logic's own test, clicked and pasted with QTest on the editor, and what the
// editor adds: its owner's keys first, the signals of a key's edit and release, and every way a
// text gets in (Ctrl+V, Shift+Insert, the primary selection, a drop, an input method) going
// through the key logic.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QVBoxLayout>

#include <string>
#include <vector>

#include "HexKeyCases.h"
#include "HexLineEdit.h"
#include "HexPasteCases.h"
#include "WindowTestSupport.h"

namespace {

void Click(QWidget& widget, const std::string& token) {
    if (token.size() == 1) {
        QTest::keyClick(&widget, token[0]);
        return;
    }
    static const std::pair<const char*, Qt::Key> Named[] = {
        {"BS", Qt::Key_Backspace}, {"DEL", Qt::Key_Delete}, {"LEFT", Qt::Key_Left}, {"RIGHT", Qt::Key_Right},
        {"UP", Qt::Key_Up},        {"DOWN", Qt::Key_Down},  {"HOME", Qt::Key_Home}, {"END", Qt::Key_End},
        {"SHIFT", Qt::Key_Shift},  {"CTRL", Qt::Key_Control}, {"ALT", Qt::Key_Alt}, {"INS", Qt::Key_Insert},
        {"TAB", Qt::Key_Tab}};
    // QTest presses the modifier keys alone first, as a keyboard does.
    if (token == "^c") {
        QTest::keyClick(&widget, Qt::Key_C, Qt::ControlModifier);
        return;
    }
    if (token.size() == 2 && token[0] == '+') {
        QTest::keyClick(&widget, token[1], Qt::ShiftModifier);
        return;
    }
    for (const auto& [name, key] : Named)
        if (token == name) {
            QTest::keyClick(&widget, key);
            return;
        }
    ADD_FAILURE() << "no key " << token;
}

class HexLineEditCases : public ::testing::TestWithParam<HexKeyCase> {
protected:
    void SetUp() override { WindowApplication(); }
};

// How a text reaches the editor in one piece.
enum class Route { CtrlV, ShiftInsert, Drop };

class HexLineEditPasteCases : public ::testing::TestWithParam<std::tuple<HexPasteCase, Route>> {
protected:
    void SetUp() override { WindowApplication(); }
};

// A drop of mime text at the point over the character position p of the editor.
bool DropText(HexLineEdit& edit, const QString& text, int p) {
    QPoint at(0, edit.height() / 2);
    while (at.x() < edit.width() && edit.cursorPositionAt(at) < p) at.rx() += 1;
    EXPECT_EQ(edit.cursorPositionAt(at), p);
    QMimeData data;
    data.setText(text);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&edit, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&edit, &drop);
    EXPECT_TRUE(drop.isAccepted());
    return drop.dropAction() != Qt::IgnoreAction;
}

} // namespace

TEST_P(HexLineEditCases, KeyClicksGiveTheTextAndCaret) {
    const HexKeyCase& c = GetParam();
    const bool overwrite = c.Overwrite;
    HexLineEdit edit([&] { return overwrite; });
    int edits = 0;
    QObject::connect(&edit, &HexLineEdit::hexEdited, [&] { ++edits; });
    edit.setText(QString::fromLatin1(c.Text));
    edit.SetLengthLimit(c.MaxLength);
    if (c.SelLength > 0) edit.setSelection(c.Caret, c.SelLength);
    else edit.setCursorPosition(c.Caret);

    for (const std::string& token : HexKeyTokens(c.Keys)) Click(edit, token);
    EXPECT_EQ(edit.text().toStdString(), c.ExpectText);
    EXPECT_EQ(edit.cursorPosition(), c.ExpectCaret);
    EXPECT_FALSE(edit.hasSelectedText());
    EXPECT_EQ(edit.Beeps(), c.ExpectBeeps);
    // Every change a key makes is told; refused keys tell nothing.
    if (c.ExpectText != std::string(c.Text)) {
        EXPECT_GT(edits, 0);
    } else if (c.ExpectBeeps > 0) {
        EXPECT_EQ(edits, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, HexLineEditCases, ::testing::ValuesIn(HexKeyCases),
                         [](const ::testing::TestParamInfo<HexKeyCase>& info) { return std::string(info.param.Name); });

TEST_P(HexLineEditPasteCases, ATextGoesInAsItsDigitsTypedOrNotAtAll) {
    const auto& [c, route] = GetParam();
    const bool overwrite = c.Overwrite;
    HexLineEdit edit([&] { return overwrite; });
    std::vector<QString> edits;
    std::vector<int> released;
    QObject::connect(&edit, &HexLineEdit::hexEdited, [&](const QString& text) { edits.push_back(text); });
    QObject::connect(&edit, &HexLineEdit::keyReleased, [&](int key) { released.push_back(key); });
    edit.setText(QString::fromLatin1(c.Text));
    edit.SetLengthLimit(c.MaxLength);
    const QString pasted = QString::fromUtf8(c.Pasted);
    switch (route) {
    case Route::CtrlV:
    case Route::ShiftInsert:
        if (c.SelLength > 0) edit.setSelection(c.Caret, c.SelLength);
        else edit.setCursorPosition(c.Caret);
        QGuiApplication::clipboard()->setText(pasted);
        if (route == Route::CtrlV) QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
        else QTest::keyClick(&edit, Qt::Key_Insert, Qt::ShiftModifier);
        break;
    case Route::Drop:
        // A drop goes in where it is let go.
        edit.setCursorPosition(c.Caret == 0 ? static_cast<int>(std::string(c.Text).size()) : 0);
        EXPECT_EQ(DropText(edit, pasted, c.Caret), c.ExpectBeeps == 0);
        if (c.ExpectBeeps > 0) {
            // Refused: the caret stays where it was, not where the drop was let go.
            EXPECT_EQ(edit.text().toStdString(), c.Text);
            EXPECT_EQ(edit.Beeps(), 1);
            EXPECT_TRUE(edits.empty());
            return;
        }
        break;
    }
    EXPECT_EQ(edit.text().toStdString(), c.ExpectText);
    EXPECT_EQ(edit.Caret(), c.ExpectCaret);
    EXPECT_FALSE(edit.hasSelectedText()); // the key's release, as every key's, leaves none
    EXPECT_EQ(edit.Beeps(), c.ExpectBeeps);
    // The owner hears one edit with the new text, and a release as after keys (a drop without
    // digits typed nothing, so nothing is released).
    if (c.ExpectText != std::string(c.Text)) EXPECT_EQ(edits, std::vector<QString>{edit.text()});
    else EXPECT_TRUE(edits.empty());
    const bool digits = std::string(c.Pasted).find_first_not_of(' ') != std::string::npos;
    if (route != Route::Drop) EXPECT_FALSE(released.empty());
    else if (digits) EXPECT_EQ(released, std::vector<int>{Qt::Key_Paste});
    else EXPECT_TRUE(released.empty());
}

std::string PasteCaseName(const ::testing::TestParamInfo<std::tuple<HexPasteCase, Route>>& info) {
    static const char* const routes[] = {"CtrlV", "ShiftInsert", "Drop"};
    return std::string(std::get<0>(info.param).Name) + "_" + routes[static_cast<int>(std::get<1>(info.param))];
}

// A drop takes no selection: the cases that start from one are for the keys only.
std::vector<HexPasteCase> CasesWithoutSelection() {
    std::vector<HexPasteCase> cases;
    for (const HexPasteCase& c : HexPasteCases)
        if (c.SelLength == 0) cases.push_back(c);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Keys, HexLineEditPasteCases,
                         ::testing::Combine(::testing::ValuesIn(HexPasteCases),
                                            ::testing::Values(Route::CtrlV, Route::ShiftInsert)),
                         PasteCaseName);
INSTANTIATE_TEST_SUITE_P(Drop, HexLineEditPasteCases,
                         ::testing::Combine(::testing::ValuesIn(CasesWithoutSelection()), ::testing::Values(Route::Drop)),
                         PasteCaseName);

TEST(HexLineEdit, TheOwnerTakesItsKeysFirstAndHearsEveryRelease) {
    WindowApplication();
    bool overwrite = true;
    HexLineEdit edit([&] { return overwrite; });
    std::vector<int> taken, released;
    edit.SetOwnKeys([&](const QKeyEvent& e) {
        if (e.key() != Qt::Key_Return && e.key() != Qt::Key_Escape) return false;
        taken.push_back(e.key());
        return true;
    });
    QObject::connect(&edit, &HexLineEdit::keyReleased, [&](int key) { released.push_back(key); });
    edit.setText("12 34");
    edit.setCursorPosition(0);
    QTest::keyClick(&edit, Qt::Key_Return);
    QTest::keyClick(&edit, Qt::Key_Escape);
    EXPECT_EQ(taken, (std::vector<int>{Qt::Key_Return, Qt::Key_Escape}));
    EXPECT_EQ(edit.Beeps(), 0); // the owner's keys are not refused

    // The mode is asked at each key: the window's Insert switches it between two keys.
    QTest::keyClick(&edit, '9');
    overwrite = false;
    QTest::keyClick(&edit, '9');
    EXPECT_EQ(edit.text(), "99 23 4");
    EXPECT_EQ(released, (std::vector<int>{Qt::Key_Return, Qt::Key_Escape, Qt::Key_9, Qt::Key_9}));

    // A read-only editor changes nothing.
    edit.setReadOnly(true);
    QTest::keyClick(&edit, 'a');
    EXPECT_EQ(edit.text(), "99 23 4");
}

TEST(HexLineEdit, TheSelectionAnInputMethodAndOtherDragsGoThroughTheKeyLogicOrPastIt) {
    WindowApplication();
    bool overwrite = false;
    HexLineEdit edit([&] { return overwrite; });
    EXPECT_EQ(edit.contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_FALSE(edit.testAttribute(Qt::WA_InputMethodEnabled));
    std::vector<int> released;
    QObject::connect(&edit, &HexLineEdit::keyReleased, [&](int key) { released.push_back(key); });
    edit.setText("12 34");
    edit.setCursorPosition(5);

    // A middle click takes the primary selection where the platform has one, never the
    // clipboard. The offscreen platform the tests run on has no selection, so here these lines
    // check only that the click changes nothing and does not beep (taking the clipboard's word
    // would beep); the way the selection's text would go in is InsertAsTyped's, checked below.
    QClipboard& clipboard = *QGuiApplication::clipboard();
    clipboard.setText(QStringLiteral("timing"));
    clipboard.setText(QStringLiteral(" 34 32timing"), QClipboard::Selection);
    const QPoint end = edit.rect().center() + QPoint(edit.width() / 3, 0);
    QTest::mouseClick(&edit, Qt::MiddleButton, Qt::NoModifier, end);
    EXPECT_EQ(edit.text(), "12 34");
    EXPECT_EQ(edit.Beeps(), clipboard.supportsSelection() ? 1 : 0);
    if (clipboard.supportsSelection()) {
        clipboard.setText(QStringLiteral("56"), QClipboard::Selection);
        QTest::mouseClick(&edit, Qt::MiddleButton, Qt::NoModifier, end);
        EXPECT_EQ(edit.text(), "12 34 56");
    }
    edit.setCursorPosition(static_cast<int>(edit.text().size()));
    const int beeps = edit.Beeps();
    EXPECT_FALSE(edit.InsertAsTyped(QStringLiteral("32timing")));
    EXPECT_FALSE(edit.InsertAsTyped(QStringLiteral("32\n")));
    EXPECT_EQ(edit.Beeps(), beeps + 2);
    EXPECT_TRUE(released.empty());
    EXPECT_TRUE(edit.InsertAsTyped(QStringLiteral("ab")));
    EXPECT_TRUE(edit.text().endsWith(QStringLiteral(" ab"))) << edit.text().toStdString();
    EXPECT_EQ(released, std::vector<int>{Qt::Key_Paste});

    // An input method's commit goes the same way; a composition in progress changes nothing.
    edit.setText("12");
    edit.setCursorPosition(2);
    QInputMethodEvent composing(QStringLiteral("3"), {});
    QCoreApplication::sendEvent(&edit, &composing);
    EXPECT_EQ(edit.text(), "12");
    QInputMethodEvent words;
    words.setCommitString(QStringLiteral("timing\n"));
    QCoreApplication::sendEvent(&edit, &words);
    EXPECT_EQ(edit.text(), "12");
    QInputMethodEvent digits;
    digits.setCommitString(QStringLiteral("3f"));
    QCoreApplication::sendEvent(&edit, &digits);
    EXPECT_EQ(edit.text(), "12 3f");

    // A drag without text (rows of unknown requests) is left to the widgets under the editor.
    QMimeData rows;
    rows.setData(QStringLiteral("application/x-tarvico-unknown-requests"), "1a90");
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &rows, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&edit, &enter);
    EXPECT_FALSE(enter.isAccepted());

    // A read-only editor takes nothing, and says nothing.
    edit.setReadOnly(true);
    clipboard.setText(QStringLiteral("44"));
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_FALSE(edit.InsertAsTyped(QStringLiteral("55")));
    EXPECT_EQ(edit.text(), "12 3f");

    // A text longer than the locked length is kept whole when set.
    edit.SetLengthLimit(2);
    edit.setText("12 34 56");
    EXPECT_EQ(edit.text(), "12 34 56");
}

TEST(HexLineEdit, TabIsRefusedAndTheFocusStays) {
    WindowApplication();
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* edit = new HexLineEdit([] { return true; }, &form);
    auto* next = new QLineEdit(&form);
    layout->addWidget(edit);
    layout->addWidget(next);
    form.show();
    form.activateWindow();
    edit->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(ProcessUntil([&] { return edit->hasFocus(); }));
    QTest::keyClick(edit, Qt::Key_Tab);
    QTest::keyClick(edit, Qt::Key_Backtab, Qt::ShiftModifier);
    QCoreApplication::processEvents();
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->Beeps(), 2); // Tab, Shift+Tab; not the Shift key alone
}

TEST(HexLineEdit, AModifierAloneNeverBeepsWhateverModifiersItComesWith) {
    WindowApplication();
    HexLineEdit edit([] { return false; });
    edit.setText("12");
    edit.setCursorPosition(2);
    // Some platforms report a modifier key's own press with its modifier already set.
    const std::pair<Qt::Key, Qt::KeyboardModifiers> alone[] = {
        {Qt::Key_Shift, Qt::ShiftModifier},   {Qt::Key_Control, Qt::ControlModifier},
        {Qt::Key_Alt, Qt::AltModifier},       {Qt::Key_Meta, Qt::MetaModifier},
        {Qt::Key_AltGr, Qt::GroupSwitchModifier}, {Qt::Key_CapsLock, Qt::NoModifier},
        // The lock keys switch a state of the keyboard; Num Lock may come as a keypad key.
        {Qt::Key_NumLock, Qt::NoModifier},    {Qt::Key_NumLock, Qt::KeypadModifier},
        {Qt::Key_ScrollLock, Qt::NoModifier}};
    for (const auto& [key, modifiers] : alone) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(&edit, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QCoreApplication::sendEvent(&edit, &release);
    }
    EXPECT_EQ(edit.Beeps(), 0);
    EXPECT_EQ(edit.text(), "12");
    // An upper-case digit typed with Shift goes in; a refused character still beeps.
    QTest::keyClick(&edit, 'A', Qt::ShiftModifier);
    EXPECT_EQ(edit.text(), "12 a");
    EXPECT_EQ(edit.Beeps(), 0);
    QTest::keyClick(&edit, 'G', Qt::ShiftModifier);
    EXPECT_EQ(edit.text(), "12 a");
    EXPECT_EQ(edit.Beeps(), 1);
}
