// Small operations on the pad (a QTextEdit holding plain text with a colour per character) that
// the pad output and the playback share. Positions count characters from 0. Window thread only.
#pragma once

#include <QColor>
#include <QString>

class QTextEdit;

namespace cw {

// Caret to the end of the text, selection empty.
void PadCaretToEnd(QTextEdit* pad);

// Every insert at the end breaks a line grown too long and drops the pad's oldest whole lines
// once it holds more than its limit (station/engine/pad_bounds.h).

// Inserts text at the end in colour, then the caret stays at the end.
void PadInsertColoured(QTextEdit* pad, const QString& text, const QColor& colour);

// Inserts text at the end in the colour of the text before it.
void PadInsert(QTextEdit* pad, const QString& text);

// Starts a new empty line at the end of the text.
void PadAppendEmptyLine(QTextEdit* pad);

bool PadIsEmpty(const QTextEdit* pad);

// Deletes the last character unless it is a Tab; nothing for an empty pad. Caret to the end.
void PadDeleteLastCharacter(QTextEdit* pad);

// Deletes trailing blanks and the last word; the blank or Tab before the word stays, as does
// the first character of the pad. Caret to the end.
void PadEraseLastWord(QTextEdit* pad);

}  // namespace cw
