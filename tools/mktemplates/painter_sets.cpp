// The entity sets of the interactive program's painter: five system sets
// over the data files 9999 to 9995, which the interactive program keeps in
// memory (vakrun's record layer hands them to its painter back end; for
// the agent they are files that do not exist). Each field lies at the
// value offset of its record image with its state byte before it: texts
// as char fields, numbers as numeric text of the image's widths. Every
// field's name starts with Pnt: a name in the root is taken for the forms'
// fields of the root (their member variables), so the painter's fields
// keep clear of the names users give theirs ("Name", "Status", "Text").
#include <vector>

#include "mktemplates.h"

namespace {

constexpr const char *CHAR = "char    ", *NUMERIC = "numeric ", *NULLS = "no ", *NO_INDEX = "no    ";

MKTFieldRow text(const char *name, int length, int offset) { return {name, CHAR, length, 0, NULLS, NO_INDEX, offset}; }
MKTFieldRow letter(const char *name, int offset) { return text(name, 1, offset); }
MKTFieldRow number(const char *name, int length, int offset) {
  return {name, NUMERIC, length, 0, NULLS, NO_INDEX, offset};
}

}  // namespace

const std::vector<MKTSetRow> &MKTPainterSets() {
  static const std::vector<MKTSetRow> sets = {
      {"PainterField", 900, 9999, 400, 1460,
       {text("PntFirstName", 18, 1),      text("PntSecondName", 18, 20),     text("PntThirdName", 18, 39),
        number("PntFieldNum", 3, 58),     number("PntStoredNum", 3, 62),     number("PntRowInForm", 3, 66),
        number("PntColInForm", 3, 70),    number("PntFieldWidth", 3, 74),    number("PntFieldHeight", 3, 78),
        number("PntDispLength", 5, 82),   letter("PntPromptVar", 88),        letter("PntTypeLetter", 90),
        letter("PntLetter92", 92),        text("PntAttrs", 6, 94),           number("PntFirstColour", 2, 101),
        number("PntSecondColour", 2, 104), letter("PntLetter107", 107),      letter("PntLetter109", 109),
        letter("PntLetter111", 111),      letter("PntLetter113", 113),       letter("PntLetter115", 115),
        letter("PntCaseLetter", 117),     letter("PntJustLetter", 119),      letter("PntFillChar", 121),
        number("PntVarNumber", 4, 123),   letter("PntLetter128", 128),       letter("PntUsePicture", 130),
        letter("PntLetter132", 132),      text("PntPicture", 256, 134),      text("PntPattern", 256, 391),
        text("PntDataValue", 256, 648),   text("PntText4", 256, 905),        text("PntText5", 256, 1162),
        letter("PntClassLetter", 1419),   letter("PntFlag1421", 1421),       letter("PntFlag1423", 1423),
        letter("PntFlag1425", 1425),      letter("PntFlag1427", 1427),       letter("PntStatus", 1429),
        letter("PntFlag1431", 1431),      letter("PntPresence", 1433),       number("PntNumber1435", 3, 1435),
        number("PntFormNum", 3, 1439),    number("PntFormRow", 3, 1443),     number("PntFormCol", 3, 1447),
        number("PntCanvasRow", 3, 1451),  number("PntCanvasCol", 3, 1455),   letter("PntBaseType", 1459)}},
      {"PainterForm", 949, 9998, 10, 34,
       {number("PntFormNum", 3, 1), number("PntFormRow", 3, 5), number("PntFormCol", 3, 9), number("PntRepDown", 3, 13),
        number("PntRepAcross", 3, 17), number("PntFormNum21", 3, 21), number("PntFormNum25", 3, 25),
        letter("PntPresence", 29), letter("PntFormState", 31), letter("PntFormLetter", 33)}},
      {"PainterCommand", 960, 9997, 1, 52,
       {letter("PntCommand", 1), text("PntName", 10, 3), letter("PntStatus", 14), number("PntFieldNum", 3, 16),
        number("PntFormNum", 3, 20), number("PntCursorRow", 3, 24), number("PntCursorCol", 3, 28), text("PntText", 20, 32)}},
      {"PainterSettings", 969, 9996, 1, 57,
       {number("PntCanvasRow", 3, 1), number("PntCanvasCol", 3, 5), number("PntCanvasWidth", 3, 9),
        number("PntCanvasHeight", 3, 13), text("PntCanvasAttrs", 6, 17), number("PntFirstColour", 2, 24),
        number("PntSecondColour", 2, 27), letter("PntFillChar", 30), text("PntYesNo", 3, 32), text("PntStatusAttrs", 6, 36),
        number("PntStatusColour1", 2, 43), number("PntStatusColour2", 2, 46), text("PntUserText", 8, 49)}},
      {"PainterAction", 983, 9995, 72, 66,
       {number("PntActionCode", 5, 1), text("PntActionText", 50, 7), letter("PntActionFlag", 58), text("PntKeyName", 6, 60)}},
  };
  return sets;
}
