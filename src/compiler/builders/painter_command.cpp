// The painter call of the DEFINE statements (see painter_command.h).
#include "compiler/builders/painter_command.h"

#include "compiler/nodes/compiler_flags.h"
#include "compiler/program_context.h"

namespace {

constexpr size_t kNameWidth = 18;

// The text cut or padded with blanks to the name width.
std::string padded(const char *text, size_t length) {
  std::string s(text ? text : "", text ? length : 0);
  s.resize(kNameWidth, ' ');
  return s;
}

char letterOf(int kind) {
  switch (kind) {
    case CMP_PAINT_DISPLAY: return 'D';
    case CMP_PAINT_MENU: return 'M';
    case CMP_PAINT_WINDOW: return 'W';
    default: return 'F';
  }
}

}  // namespace

const std::string &CMPPainterCommand(const char *name, int length, int kind, const DictObject *directory) {
  static std::string command;
  command = "$VAKPainter('" + padded(name, length > 0 ? size_t(length) : 0) + "','" +
            padded(directory ? directory->name : nullptr, directory ? size_t(directory->nameLength) : 0) + "','" +
            letterOf(kind) + "')";
  if (!CMPFlags().parseOnly) RTRunner().pending = command;
  return command;
}
