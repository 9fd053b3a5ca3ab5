#pragma once
// A name or a description is one line of the simulation file (an activation's name, an error
// request's description, a request's caption in the tree, a byte's description in the grid, an
// activation step's intra-frame time): a line break in it could not be written back, and Save
// would refuse the key and drop the edit. So the fields refuse a line break where it comes in,
// whatever brings it (a paste by keys, the context menu or a middle click, a drop, an input
// method's commit; typed keys never make one in a line edit): the edit is undone before anything
// hears of it, the field keeps its text, and one box says why once the edit is over.
//
// The refusal is the line edit's validator. Qt asks it about every change of the text, the
// program's setText too (that text is shown whatever the answer, so one with a line break would
// still open the box); but every text the program sets in these fields, and in the views' line
// editors from their cells, is one line: read from the file, whose reader ends a line at each CR
// and LF and whose code page has no other line break, or one such a field took before. It
// refuses line breaks only: the file holds other control characters inside a value, and a text
// read from it must never be refused.
#include <functional>
#include <string>

#include "MessageRules.h"

class QAbstractItemView;
class QLineEdit;

// The box's text: the rule's refusal, and what the field does.
inline const std::string LineBreakRefusedMessage = std::string(LineBreakRefusal) + " The field keeps its text.";

// Shows the refusal's box (the page's message box).
using RefusalBox = std::function<void(const std::string&)>;

// The field refuses an edit that would put a line break into it.
void RefuseLineBreaks(QLineEdit& edit, RefusalBox box);
// The same for every line editor the view opens on its cells.
void RefuseLineBreaksInEditors(QAbstractItemView& view, RefusalBox box);
