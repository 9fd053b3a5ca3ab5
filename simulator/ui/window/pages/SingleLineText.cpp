#include "SingleLineText.h"

#include "EditorChecks.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QValidator>

#include <string_view>

namespace {

class LineBreakValidator final : public QValidator {
public:
    LineBreakValidator(RefusalBox box, QObject* parent) : QValidator(parent), box_(std::move(box)) {}

    State validate(QString& input, int&) const override {
        const std::u16string_view text(reinterpret_cast<const char16_t*>(input.utf16()),
                                       static_cast<std::size_t>(input.size()));
        if (!HoldsLineBreak(text)) return Acceptable;
        Refused();
        return Invalid;
    }

private:
    // The box waits until the line edit has undone the edit: a box opened in the middle of it
    // (inside a drop, say) would run the window's events with the edit half done.
    void Refused() const {
        if (boxPending_) return; // one box for one edit
        boxPending_ = true;
        auto* self = const_cast<LineBreakValidator*>(this);
        QMetaObject::invokeMethod(
            self,
            [self] {
                self->boxPending_ = false;
                if (self->box_) self->box_(LineBreakRefusedMessage);
            },
            Qt::QueuedConnection);
    }

    RefusalBox box_;
    mutable bool boxPending_ = false;
};

class SingleLineDelegate final : public QStyledItemDelegate {
public:
    SingleLineDelegate(RefusalBox box, QObject* parent) : QStyledItemDelegate(parent), box_(std::move(box)) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) RefuseLineBreaks(*line, box_);
        return editor;
    }

private:
    RefusalBox box_;
};

} // namespace

void RefuseLineBreaks(QLineEdit& edit, RefusalBox box) {
    edit.setValidator(new LineBreakValidator(std::move(box), &edit));
}

void RefuseLineBreaksInEditors(QAbstractItemView& view, RefusalBox box) {
    view.setItemDelegate(new SingleLineDelegate(std::move(box), &view));
}
