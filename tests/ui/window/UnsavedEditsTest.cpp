// Edits not yet saved in the real window with the real engine against the fake link library: a
// load of another file and the close say so, whichever page holds the edit (written into the file
// object or still held by its editor, or held back because it cannot be written), and let the
// operator save first, let go or cancel; with nothing unsaved they ask what they always asked.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

#include "EngineWindowFixture.h"
#include "HexLineEdit.h"

namespace fs = std::filesystem;

namespace {

// The fixture's request group of REQUEST2 (2101, answering 61 01 02) in the tree.
constexpr int Status = 4;

class UnsavedEditsTest : public EngineWindowTest {
protected:
    QTreeWidget& Tree() { return *Control<QTreeWidget>(*window, "twPSI"); }
    HexLineEdit& DataEditor() { return *Control<HexLineEdit>(*window, "txtPSIDataEditor"); }
    // The answer of REQUEST2 opened in the data editor, its second byte typed over: the engine
    // answers with it at once, the file object gets it only when the group is written.
    void EditStatusAnswer(const char* digits) {
        ShowPage(FormPage::PSI);
        Tree().setCurrentItem(Tree().topLevelItem(Status)->child(1));
        Focus(Tree());
        QTest::keyClick(&Tree(), Qt::Key_Return);
        ASSERT_TRUE(ProcessUntil([&] { return DataEditor().hasFocus(); }));
        QTest::keyClicks(&DataEditor(), digits);
    }
    std::string LoadQuestion() { return "Ask: " + UnsavedBeforeLoadQuestion(folders.Simulation().string()); }
    std::string ExitQuestion() {
        return "Ask: " + UnsavedBeforeExitQuestion(folders.Simulation().string(), ApplicationTitle());
    }
    std::string OnDisk() { return ReadBytes(folders.Simulation()); }
};

} // namespace

TEST_F(UnsavedEditsTest, AnEditedAnswerIsSavedLetGoOrKeptAsTheOperatorSays) {
    LoadFixture();
    const std::string original = OnDisk();
    TKRIXCommunicationThread* engine = Engine();
    EditStatusAnswer("98");
    ASSERT_EQ(DataEditor().text(), "61 98 02");
    ASSERT_EQ(EngineAnswers("2101"), TStringList{"619802"});
    Boxes();

    // Load...: Cancel keeps the simulation as it is, edit and engine, and no file is asked for.
    Action("mLoadIni")->trigger();
    EXPECT_EQ(Boxes(), std::vector<std::string>{LoadQuestion()});
    EXPECT_EQ(Engine(), engine);
    EXPECT_EQ(Tree().topLevelItem(Status)->child(1)->text(0), "61 98 02");
    EXPECT_EQ(EngineAnswers("2101"), TStringList{"619802"});
    EXPECT_EQ(OnDisk(), original);

    // Yes saves it first; the file loaded again answers with it.
    dialogs.AskAnswers = {QuestionAnswer::Yes};
    LoadFixture();
    EXPECT_EQ(Boxes(), (std::vector<std::string>{LoadQuestion(),
                                                 "Open: INI files (*.ini)|*.ini|" + folders.Simulation().string()}));
    EXPECT_NE(OnDisk().find("[ANSWER2]\r\nA=619802\r\n"), std::string::npos);
    EXPECT_EQ(EngineAnswers("2101"), TStringList{"619802"});

    // The close: Cancel keeps the window open; No closes it without saving.
    EditStatusAnswer("77");
    const std::string saved = OnDisk();
    EXPECT_FALSE(window->close());
    EXPECT_EQ(Boxes(), std::vector<std::string>{ExitQuestion()});
    EXPECT_TRUE(window->isVisible());
    EXPECT_NE(Engine(), nullptr);
    dialogs.AskAnswers = {QuestionAnswer::No};
    EXPECT_TRUE(window->close());
    EXPECT_EQ(Boxes(), std::vector<std::string>{ExitQuestion()});
    EXPECT_EQ(Engine(), nullptr);
    EXPECT_EQ(OnDisk(), saved);
}

// The errors page's description is stored when its tab is left, the activation's name when the
// activation is: the question counts them, and Yes saves them.
TEST_F(UnsavedEditsTest, EditsTheErrorsAndActivationsPagesStillHoldCount) {
    LoadFixture();
    ShowPage(FormPage::Errors);
    auto& description = *Control<QLineEdit>(*window, "txtErrorDescription");
    Focus(description);
    description.selectAll();
    QTest::keyClicks(&description, "Fault memory, edited");
    Boxes();
    Action("mExit")->trigger();
    EXPECT_EQ(Boxes(), std::vector<std::string>{ExitQuestion()});
    EXPECT_TRUE(window->isVisible());
    dialogs.AskAnswers = {QuestionAnswer::Yes};
    LoadFixture(); // Yes: saved before the load
    EXPECT_NE(OnDisk().find("D=Fault memory, edited\r\n"), std::string::npos);

    ShowPage(FormPage::Activations);
    auto& name = *Control<QLineEdit>(*window, "txtActivationName");
    Focus(name);
    name.selectAll();
    QTest::keyClicks(&name, "Fuel pump, renamed");
    Boxes();
    dialogs.AskAnswers = {QuestionAnswer::Yes};
    EXPECT_TRUE(window->close());
    EXPECT_EQ(Boxes(), std::vector<std::string>{ExitQuestion()});
    EXPECT_NE(OnDisk().find("[ACTIVATION_1]\r\nD=Fuel pump, renamed\r\n"), std::string::npos);
}

// Half a byte cannot be written: its box says so, and the question comes although the file object
// is as it was loaded.
TEST_F(UnsavedEditsTest, AnEditHeldBackIsAskedAboutToo) {
    LoadFixture();
    EditStatusAnswer("");
    DataEditor().setCursorPosition(static_cast<int>(DataEditor().text().size()));
    QTest::keyClick(&DataEditor(), '5');
    ASSERT_EQ(DataEditor().text(), "61 01 02 5");
    Boxes();
    Action("mLoadIni")->trigger();
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].rfind("Message: Error editing request! ", 0), 0u) << boxes[0];
    EXPECT_EQ(boxes[1], LoadQuestion());
    EXPECT_FALSE(window->Controller().UnsavedChanges());
    EXPECT_EQ(Tree().topLevelItem(Status)->child(1)->text(0), "61 01 02 5");
}

// Pages looked at and a simulation saved: the load asks nothing and the close asks only whether to
// exit, as they always did.
TEST_F(UnsavedEditsTest, WithNothingUnsavedNothingMoreIsAsked) {
    LoadFixture();
    ShowPage(FormPage::PSI);
    Boxes();
    for (int g = 0; g < Tree().topLevelItemCount(); ++g) Tree().setCurrentItem(Tree().topLevelItem(g)->child(1));
    ShowPage(FormPage::Errors);
    auto& tabs = *Control<QTabBar>(*window, "tcErrors");
    for (int t : {1, 0, 1}) tabs.setCurrentIndex(t);
    ShowPage(FormPage::Activations);
    Control<QAbstractButton>(*window, "udActivationUp")->click(); // one activation: onto itself
    LoadFixture();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Open: INI files (*.ini)|*.ini|" + folders.Simulation().string()});

    // Saved: nothing is left unsaved either.
    EditStatusAnswer("98");
    Action("mSaveIni")->trigger();
    dialogs.ConfirmAnswers = {true};
    EXPECT_TRUE(window->close());
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Confirm: Are you sure you want to exit " + ApplicationTitle() + "?"});
}
