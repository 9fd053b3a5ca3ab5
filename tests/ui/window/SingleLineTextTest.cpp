// The name and description fields' refusal of a line break, on a bare line edit and on the line
// editor an item view opens: every way a text comes in (Ctrl+V, Shift+Insert, the context menu's
// Paste, a drop, an input method's commit), a line break refused with the field keeping its text
// and one box, a line without one taken as it comes.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTreeWidget>

#include <memory>
#include <string>
#include <vector>

#include "EditorChecks.h"
#include "SingleLineText.h"
#include "WindowTestSupport.h"

namespace {

enum class Route { CtrlV, ShiftInsert, ContextMenu, Drop, InputMethod };

void Bring(QLineEdit& edit, Route route, const QString& text) {
    switch (route) {
    case Route::CtrlV:
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
        break;
    case Route::ShiftInsert:
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(&edit, Qt::Key_Insert, Qt::ShiftModifier);
        break;
    case Route::ContextMenu: {
        QGuiApplication::clipboard()->setText(text);
        // The menu the field shows on a right click; its Paste, as the operator picks it.
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QAction* paste = nullptr;
        for (QAction* action : menu->actions())
            if (action->text().startsWith(QStringLiteral("&Paste"))) paste = action;
        ASSERT_NE(paste, nullptr);
        paste->trigger();
        break;
    }
    case Route::Drop: {
        QMimeData data;
        data.setText(text);
        const QPoint end(edit.width() - 5, edit.height() / 2);
        QDragEnterEvent enter(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&edit, &enter);
        QDragMoveEvent move(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&edit, &move);
        QDropEvent drop(QPointF(end), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&edit, &drop);
        break;
    }
    case Route::InputMethod: {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(&edit, &commit);
        break;
    }
    }
}

// The boxes shown once the events of the edit have run.
std::vector<std::string> BoxesAfterEvents(std::vector<std::string>& boxes) {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    std::vector<std::string> shown;
    shown.swap(boxes);
    return shown;
}

class SingleLineFieldRoutes : public ::testing::TestWithParam<Route> {
protected:
    void SetUp() override { WindowApplication(); }
};

} // namespace

TEST_P(SingleLineFieldRoutes, ALineBreakIsRefusedWithOneBoxAndALineGoesIn) {
    QLineEdit edit;
    std::vector<std::string> boxes;
    RefuseLineBreaks(edit, [&](const std::string& text) { boxes.push_back(text); });
    std::vector<QString> edited;
    QObject::connect(&edit, &QLineEdit::textEdited, [&](const QString& text) { edited.push_back(text); });
    edit.show();

    const QString lines[] = {QStringLiteral("\n[NREQUEST]\nN=0"), QStringLiteral(" speed\r\n"),
                             QStringLiteral("\rspeed"), QString::fromUtf16(u" speed\u2028"), QString::fromUtf16(u"\u2029")};
    for (const QString& text : lines) {
        edit.setText(QStringLiteral("Fan"));
        edit.setCursorPosition(3);
        Bring(edit, GetParam(), text);
        EXPECT_EQ(edit.text(), "Fan");
        EXPECT_EQ(BoxesAfterEvents(boxes), std::vector<std::string>{LineBreakRefusedMessage});
    }
    // Nobody heard of a refused edit.
    EXPECT_TRUE(edited.empty());

    // One line comes in as it is, control characters that are no line break too.
    edit.setCursorPosition(3);
    Bring(edit, GetParam(), QStringLiteral(" speed\tmax"));
    EXPECT_EQ(edit.text(), "Fan speed\tmax");
    EXPECT_EQ(BoxesAfterEvents(boxes), std::vector<std::string>{});
    EXPECT_EQ(edited, std::vector<QString>{edit.text()});
}

std::string RouteName(const ::testing::TestParamInfo<Route>& info) {
    static const char* const names[] = {"CtrlV", "ShiftInsert", "ContextMenu", "Drop", "InputMethod"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Routes, SingleLineFieldRoutes,
                         ::testing::Values(Route::CtrlV, Route::ShiftInsert, Route::ContextMenu, Route::Drop,
                                           Route::InputMethod),
                         RouteName);

TEST(SingleLineText, AViewsCellEditorRefusesALineBreakAndTheCellKeepsItsText) {
    WindowApplication();
    QTreeWidget view;
    std::vector<std::string> boxes;
    RefuseLineBreaksInEditors(view, [&](const std::string& text) { boxes.push_back(text); });
    auto* item = new QTreeWidgetItem(QStringList{QStringLiteral("Engine speed")});
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    view.addTopLevelItem(item);
    view.show();
    view.activateWindow();
    view.setCurrentItem(item);
    view.editItem(item, 0);
    QLineEdit* editor = nullptr;
    ASSERT_TRUE(ProcessUntil([&] { return (editor = qobject_cast<QLineEdit*>(QApplication::focusWidget())) != nullptr; }));

    editor->setCursorPosition(static_cast<int>(editor->text().size()));
    QGuiApplication::clipboard()->setText(QStringLiteral("\nRPM\n"));
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(editor->text(), "Engine speed");
    EXPECT_EQ(BoxesAfterEvents(boxes), std::vector<std::string>{LineBreakRefusedMessage});

    // Typed text goes in, and the cell takes the editor's text.
    QTest::keyClicks(editor, " (rpm)");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(ProcessUntil([&] { return item->text(0) == "Engine speed (rpm)"; }));
    EXPECT_EQ(BoxesAfterEvents(boxes), std::vector<std::string>{});
}
