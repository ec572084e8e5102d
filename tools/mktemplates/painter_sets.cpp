// The entity sets of the interactive program's painter: five system sets
// over the data files 9999 to 9995, which the interactive program keeps in
// memory (vakrun's record layer hands them to its painter back end; for
// the agent they are files that do not exist). Each field lies at the
// value offset of its record image with its state byte before it: texts
// as char fields, numbers as numeric text of the image's widths.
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
       {text("FirstName", 18, 1),      text("SecondName", 18, 20),     text("ThirdName", 18, 39),
        number("FieldNum", 3, 58),     number("StoredNum", 3, 62),     number("RowInForm", 3, 66),
        number("ColInForm", 3, 70),    number("FieldWidth", 3, 74),    number("FieldHeight", 3, 78),
        number("DispLength", 5, 82),   letter("PromptVar", 88),        letter("TypeLetter", 90),
        letter("Letter92", 92),        text("Attrs", 6, 94),           number("FirstColour", 2, 101),
        number("SecondColour", 2, 104), letter("Letter107", 107),      letter("Letter109", 109),
        letter("Letter111", 111),      letter("Letter113", 113),       letter("Letter115", 115),
        letter("CaseLetter", 117),     letter("JustLetter", 119),      letter("FillChar", 121),
        number("VarNumber", 4, 123),   letter("Letter128", 128),       letter("UsePicture", 130),
        letter("Letter132", 132),      text("Picture", 256, 134),      text("Pattern", 256, 391),
        text("DataValue", 256, 648),   text("Text4", 256, 905),        text("Text5", 256, 1162),
        letter("ClassLetter", 1419),   letter("Flag1421", 1421),       letter("Flag1423", 1423),
        letter("Flag1425", 1425),      letter("Flag1427", 1427),       letter("Status", 1429),
        letter("Flag1431", 1431),      letter("Presence", 1433),       number("Number1435", 3, 1435),
        number("FormNum", 3, 1439),    number("FormRow", 3, 1443),     number("FormCol", 3, 1447),
        number("CanvasRow", 3, 1451),  number("CanvasCol", 3, 1455),   letter("BaseType", 1459)}},
      {"PainterForm", 949, 9998, 10, 34,
       {number("FormNum", 3, 1), number("FormRow", 3, 5), number("FormCol", 3, 9), number("RepDown", 3, 13),
        number("RepAcross", 3, 17), number("FormNum21", 3, 21), number("FormNum25", 3, 25),
        letter("Presence", 29), letter("FormState", 31), letter("FormLetter", 33)}},
      {"PainterCommand", 960, 9997, 1, 52,
       {letter("Command", 1), text("Name", 10, 3), letter("Status", 14), number("FieldNum", 3, 16),
        number("FormNum", 3, 20), number("CursorRow", 3, 24), number("CursorCol", 3, 28), text("Text", 20, 32)}},
      {"PainterSettings", 969, 9996, 1, 57,
       {number("CanvasRow", 3, 1), number("CanvasCol", 3, 5), number("CanvasWidth", 3, 9),
        number("CanvasHeight", 3, 13), text("CanvasAttrs", 6, 17), number("FirstColour", 2, 24),
        number("SecondColour", 2, 27), letter("FillChar", 30), text("YesNo", 3, 32), text("StatusAttrs", 6, 36),
        number("StatusColour1", 2, 43), number("StatusColour2", 2, 46), text("UserText", 8, 49)}},
      {"PainterAction", 983, 9995, 72, 66,
       {number("ActionCode", 5, 1), text("ActionText", 50, 7), letter("ActionFlag", 58), text("KeyName", 6, 60)}},
  };
  return sets;
}
