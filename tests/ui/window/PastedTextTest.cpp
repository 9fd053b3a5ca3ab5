// Text pasted or dropped into the real window's fields with the real engine behind them: the four
// hex editors take digits as typed and refuse anything else with one beep, so neither the file
// nor the engine ever sees a word or a line break, while rows of unknown requests dropped on them
// still reach the page; the name and description fields refuse a line break with one box and
// keep their text, so Save has no edit to drop.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

#include <functional>

#include "EditorChecks.h"
#include "EngineWindowFixture.h"
#include "HexLineEdit.h"
#include "SingleLineText.h"

namespace {

const std::string LineBreakBox = std::string("Message: ") + LineBreakRefusedMessage;
// What the primary selection held when a middle click put a word into the data editor.
const QString Word = QStringLiteral(" 34 32timing");
// Three lines copied from a simulation file.
const QString ThreeLines = QStringLiteral("Fan\r\n[NREQUEST]\r\nN=0");

class PastedTextTest : public EngineWindowTest {
protected:
    void SetUp() override {
        EngineWindowTest::SetUp();
        LoadFixture();
        Boxes(); // the open dialog
    }
    QTreeWidget& Tree() { return *Control<QTreeWidget>(*window, "twPSI"); }
    QTableWidget& ByteGrid() { return *Control<QTableWidget>(*window, "sgByteDescription"); }
    QTableWidget& ErrorGrid() { return *Control<QTableWidget>(*window, "sgErrorAnswers"); }
    QTreeWidget& Steps() { return *Control<QTreeWidget>(*window, "lwActivationRequests"); }
    QTreeWidget& StepAnswers() { return *Control<QTreeWidget>(*window, "lwActivationAnswers"); }
    HexLineEdit& Hex(const char* name) { return *Control<HexLineEdit>(*window, name); }
    QLineEdit& Line(const char* name) { return *Control<QLineEdit>(*window, name); }

    // The line editor an item view opened on a cell, once it has the focus.
    QLineEdit* OpenCellEditor(QAbstractItemView& view) {
        QLineEdit* editor = nullptr;
        EXPECT_TRUE(ProcessUntil([&] {
            editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            return editor != nullptr && view.viewport()->isAncestorOf(editor);
        }));
        return editor;
    }
    static void CtrlV(QWidget& target, const QString& text) {
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(&target, Qt::Key_V, Qt::ControlModifier);
    }
    // The boxes shown once the window's events have run (a refusal's box comes after its edit).
    std::vector<std::string> BoxesShown(std::size_t count) {
        EXPECT_TRUE(ProcessUntil([&] { return dialogs.Boxes.size() >= count; }));
        QCoreApplication::processEvents();
        return Boxes();
    }
    std::string Saved() {
        Action("mSaveIni")->trigger();
        return ReadBytes(folders.Simulation());
    }
};

} // namespace

TEST_F(PastedTextTest, ThreeLinesPastedIntoTheErrorsDescriptionAreRefusedAndSaveKeepsWhatWasTyped) {
    ShowPage(FormPage::Errors);
    QLineEdit& description = Line("txtErrorDescription");
    ASSERT_EQ(description.text(), "Fault Memory");
    Focus(description);
    description.end(false);
    QTest::keyClicks(&description, " (fan)");
    CtrlV(description, ThreeLines);
    EXPECT_EQ(description.text(), "Fault Memory (fan)");
    EXPECT_EQ(BoxesShown(1), std::vector<std::string>{LineBreakBox});

    // Save writes the description as the field shows it, and refuses nothing.
    const std::string saved = Saved();
    EXPECT_NE(saved.find("[ERROR_10]\r\nR=1800FF00\r\nD=Fault Memory (fan)\r\n"), std::string::npos) << saved;
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
}

TEST_F(PastedTextTest, EveryNameAndDescriptionFieldRefusesALineBreakAndKeepsItsText) {
    struct Field {
        const char* Name;
        // Shows the field and gives it the focus, an item view's cell editor opened.
        std::function<QLineEdit*()> Open;
        // What the field's text becomes once the editor has closed.
        std::function<QString()> Kept;
    };
    const Field fields[] = {
        {"activation name",
         [&] {
             ShowPage(FormPage::Activations);
             Focus(Line("txtActivationName"));
             return &Line("txtActivationName");
         },
         [&] { return Line("txtActivationName").text(); }},
        {"intra-frame time of a step",
         [&] {
             ShowPage(FormPage::Activations);
             Steps().setCurrentItem(Steps().topLevelItem(1));
             Focus(Steps());
             QTest::keyClick(&Steps(), Qt::Key_F2);
             return OpenCellEditor(Steps());
         },
         [&] { return Steps().topLevelItem(1)->text(0); }},
        {"caption of a request",
         [&] {
             ShowPage(FormPage::PSI);
             Tree().setCurrentItem(Tree().topLevelItem(3));
             Focus(Tree());
             QTest::keyClick(&Tree(), Qt::Key_F2);
             return OpenCellEditor(Tree());
         },
         [&] { return Tree().topLevelItem(3)->text(0); }},
        {"description of an answer byte",
         [&] {
             ShowPage(FormPage::PSI);
             Tree().setCurrentItem(Tree().topLevelItem(3)->child(1));
             ByteGrid().setCurrentCell(0, 1);
             Focus(ByteGrid());
             QTest::keyClick(&ByteGrid(), Qt::Key_F2);
             return OpenCellEditor(ByteGrid());
         },
         [&] { return ByteGrid().item(0, 1)->text(); }},
    };
    for (const Field& field : fields) {
        SCOPED_TRACE(field.Name);
        QLineEdit* edit = field.Open();
        ASSERT_NE(edit, nullptr);
        const QString before = edit->text();
        edit->end(false);
        CtrlV(*edit, ThreeLines);
        EXPECT_EQ(edit->text(), before);
        EXPECT_EQ(BoxesShown(1), std::vector<std::string>{LineBreakBox});
        // The field goes on taking keys; an open cell editor commits what it shows.
        QTest::keyClicks(edit, "7");
        if (edit->objectName().isEmpty()) QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_TRUE(ProcessUntil([&] { return field.Kept() == before + "7"; })) << field.Kept().toStdString();
    }
    // Saved without a box: nothing held a line break.
    const std::string saved = Saved();
    EXPECT_NE(saved.find("D=Fuel pump7\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("INTRAFRAME2=1007\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("D=VIN7\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("BYTE1=Service7\r\n"), std::string::npos) << saved;
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
}

TEST_F(PastedTextTest, AWordInTheDataEditorIsRefusedAndNeitherTheFileNorTheEngineSeesIt) {
    ShowPage(FormPage::PSI);
    Tree().setCurrentItem(Tree().topLevelItem(4)->child(1)); // "Request 2101", 61 01 02
    HexLineEdit& editor = Hex("txtPSIDataEditor");
    Focus(editor);
    ASSERT_EQ(editor.text(), "61 01 02");

    // A middle click hands the primary selection to the editor as a text in one piece (Qt's
    // offscreen platform has no selection, so the test hands it on the same way).
    editor.setCursorPosition(8);
    EXPECT_FALSE(editor.InsertAsTyped(Word));
    CtrlV(editor, QStringLiteral("timing\n"));
    EXPECT_EQ(editor.text(), "61 01 02");
    EXPECT_EQ(editor.Beeps(), 2);
    EXPECT_EQ(Tree().topLevelItem(4)->child(1)->text(0), "61 01 02");
    EXPECT_EQ(EngineAnswers("2101"), TStringList{"610102"});

    // Digits go in as typed: at the end, where overwrite mode inserts.
    EXPECT_TRUE(editor.InsertAsTyped(QStringLiteral("34 32")));
    EXPECT_EQ(editor.text(), "61 01 02 34 32");
    EXPECT_EQ(Tree().topLevelItem(4)->child(1)->text(0), "61 01 02 34 32");
    EXPECT_EQ(EngineAnswers("2101"), TStringList{"6101023432"});
    const std::string saved = Saved();
    EXPECT_NE(saved.find("[ANSWER2]\r\nA=6101023432\r\n"), std::string::npos) << saved;
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
}

TEST_F(PastedTextTest, ShiftInsertPastesInTheModeTheOperatorSees) {
    ShowPage(FormPage::PSI);
    Tree().setCurrentItem(Tree().topLevelItem(4)->child(1));
    HexLineEdit& editor = Hex("txtPSIDataEditor");
    Focus(editor);
    ASSERT_EQ(window->OverwriteFlag(), 1);
    editor.setCursorPosition(3);
    QGuiApplication::clipboard()->setText(QStringLiteral("ffee"));
    // The keyboard's presses, each at a time of its own: Shift, then Insert with it.
    quint64 time = 1000;
    for (const auto& [type, key, modifiers] : {std::tuple{QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier},
                                               std::tuple{QEvent::KeyPress, Qt::Key_Insert, Qt::ShiftModifier},
                                               std::tuple{QEvent::KeyRelease, Qt::Key_Insert, Qt::ShiftModifier},
                                               std::tuple{QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier}}) {
        QKeyEvent event(type, key, modifiers);
        event.setTimestamp(++time);
        QCoreApplication::sendEvent(&editor, &event);
    }
    EXPECT_EQ(window->OverwriteFlag(), 1);
    EXPECT_EQ(editor.text(), "61 ff ee");
    EXPECT_EQ(EngineAnswers("2101"), TStringList{"61ffee"});
}

TEST_F(PastedTextTest, TheOtherHexEditorsRefuseWordsAndLinesAndTakeDigitsAsTyped) {
    struct Editor {
        const char* Name;
        FormPage Page;
        std::function<void()> Select;
        // What the editor's text reaches: a grid cell, a list row.
        std::function<QString()> Shown;
    };
    const Editor editors[] = {
        {"txtErrorAnswersEditor", FormPage::Errors, [&] { ErrorGrid().setCurrentCell(0, 0); },
         [&] { return ErrorGrid().item(0, 0)->text(); }},
        {"txtActivationReqEditor", FormPage::Activations, [&] { Steps().setCurrentItem(Steps().topLevelItem(0)); },
         [&] { return Steps().topLevelItem(0)->text(1); }},
        {"txtActivationAnsEditor", FormPage::Activations,
         [&] {
             Steps().setCurrentItem(Steps().topLevelItem(0));
             StepAnswers().setCurrentItem(StepAnswers().topLevelItem(0));
         },
         [&] { return StepAnswers().topLevelItem(0)->text(0); }},
    };
    for (const Editor& e : editors) {
        SCOPED_TRACE(e.Name);
        ShowPage(e.Page);
        e.Select();
        HexLineEdit& editor = Hex(e.Name);
        Focus(editor);
        const QString before = editor.text();
        ASSERT_EQ(e.Shown(), before);
        editor.setCursorPosition(static_cast<int>(before.size()));
        CtrlV(editor, Word);
        CtrlV(editor, QStringLiteral("01\n02"));
        EXPECT_EQ(editor.text(), before);
        EXPECT_EQ(e.Shown(), before);
        EXPECT_EQ(editor.Beeps(), 2);
        // The editor still takes keys, and digits pasted go in as typed.
        CtrlV(editor, QStringLiteral("a0"));
        QTest::keyClicks(&editor, "b1");
        EXPECT_EQ(editor.text(), before + " a0 b1");
        EXPECT_EQ(e.Shown(), before + " a0 b1");
    }
    const std::string saved = Saved();
    EXPECT_NE(saved.find("A_1=5800a0b1\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("R1=3001a0b1\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("A1_1=7001a0b1\r\n"), std::string::npos) << saved;
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
}

TEST_F(PastedTextTest, ARowOfUnknownRequestsDroppedOnAHexEditorStillGoesToThePageUnderIt) {
    ShowPage(FormPage::Errors);
    ASSERT_EQ(Control<QTabBar>(*window, "tcErrors")->count(), 2);
    window->UnknownRequests().AddReported("1803ff00", {"58010456e0"});
    HexLineEdit& editor = Hex("txtErrorAnswersEditor");
    DropOn(editor, 0);
    ASSERT_TRUE(ProcessUntil([&] { return Control<QTabBar>(*window, "tcErrors")->count() == 3; }));
    EXPECT_EQ(Line("txtErrorRequest").text(), "18 03 ff 00");
    EXPECT_EQ(editor.Beeps(), 0);
    EXPECT_EQ(EngineAnswers("1803ff00"), TStringList{"58010456e0"});
}
