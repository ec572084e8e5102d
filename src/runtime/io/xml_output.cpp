// XML output of a set's rows (see xml_output.h).
#include "runtime/io/xml_output.h"

#include <cstdio>
#include <cstring>

#include "runtime/values/bytes.h"
#include "runtime/values/values.h"

namespace {

// Turns column descriptors and values into XML text in one of two styles. Values pass through
// XMLAppendEscaped and names through XMLElementName, so the tags and contents built from them stay
// well formed. The append functions extend a string the caller owns, while the escape_xml
// functions share escapeBuffer and hand out a pointer into it. The row tags are module state that
// stays until it is set again or reset. Header and footer go straight to the channel and must be
// written with the same style to match.
constexpr const char *kDeclaration = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n";
constexpr const char *kReplacement = "&#xFFFD;";

std::string escapeBuffer;
std::string rowStart = "<row>";
std::string rowEnd = "</row>";

// Letters and "_" may begin a name; digits, "-", "." and the middle dot
// may follow. Bytes 192 to 255 (but the multiplication and division signs)
// are letters in iso-8859-1. ":" is left out: a name with it would name an
// undeclared namespace prefix.
bool nameStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}
bool nameChar(unsigned char c) { return nameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 0xB7; }

}  // namespace

void XMLAppendEscaped(std::string &out, const char *text, size_t n) {
  size_t start = out.size();
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"': out += "&quot;"; break;
      case '&': out += "&amp;"; break;
      case '\'': out += "&apos;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\r': out += "&#13;"; break;
      case '\t':
      case '\n': out += char(c); break;
      default:
        if (c < 32)
          out += kReplacement;
        else
          out += char(c);
    }
  }
  // Only blanks appended by this call can go, because start marks where out ended before it. The
  // first character stays even if it is a blank, so a value of three blanks comes out as one.
  size_t end = out.size();
  while (end > start + 1 && out[end - 1] == ' ') --end;
  out.resize(end);
}

const char *escape_xml_counted(const char *text, int n) {
  escapeBuffer.clear();
  if (text && n > 0) XMLAppendEscaped(escapeBuffer, text, size_t(n));
  return escapeBuffer.c_str();
}

const char *escape_xml(const char *text) { return escape_xml_counted(text, text ? int(std::strlen(text)) : 0); }

const char *escape_xml_value(const ValueDescriptor *value) {
  if (!value || value->length < 0) return nullptr;
  const char *text = reinterpret_cast<const char *>(value->data);
  int n = value->length;
  if ((value->type & VAL_COUNTED_BIT) && text) {
    // The sign decides here: stored bytes FF FF read as -1 and give an empty text. A count above
    // the descriptor's length is cut to it, so length 10 with count 300 yields 10 characters.
    int count = int16_t(BYTGet16LE(value->data));
    text += 2;
    n = count < 0 ? 0 : (count < n ? count : n);
  }
  return escape_xml_counted(text, text ? n : 0);
}

std::string XMLElementName(const char *text, size_t n) {
  std::string out;
  out.reserve(n + 1);
  // The underscore goes in front and the first character is still kept: "1st price" becomes
  // "_1st_price", and an empty text becomes "_".
  if (n == 0 || !nameStart(static_cast<unsigned char>(text[0]))) out += '_';
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    out += nameChar(c) ? char(c) : '_';
  }
  return out;
}

XmlDescriptorFields XMLSplitDescriptor(const char *descriptor) {
  XmlDescriptorFields f;
  const char *p = descriptor ? descriptor : "";
  for (int i = 0; i < XML_DESC_FIELDS; ++i) {
    const char *end = std::strchr(p, ':');
    size_t n = end ? size_t(end - p) : std::strlen(p);
    // Only the stored copy is cut. The scan goes on from the real ":", so an overlong field does
    // not shift the ones after it.
    f.field[i].assign(p, n < size_t(XML_DESC_FIELD_MAX) ? n : size_t(XML_DESC_FIELD_MAX));
    if (!end) break;
    p = end + 1;
  }
  return f;
}

void write_xml_header(TextChannel *channel, int style) {
  std::string text = kDeclaration;
  text += style == XML_STYLE_SIMPLE ? "<row-set>\n" : "<rootDataObject>\n<message_xml>\n";
  CHNWriteLineFlush(channel, text.c_str());
}

void write_xml_footer(TextChannel *channel, int style) {
  CHNWriteLineFlush(channel, style == XML_STYLE_SIMPLE ? "</row-set>\n" : "</message_xml>\n</rootDataObject>\n\n");
}

void XMLAppendColumn(std::string &out, int style, const char *descriptor, const char *value) {
  XmlDescriptorFields f = XMLSplitDescriptor(descriptor);
  const char *v = value ? value : "";
  if (style == XML_STYLE_SIMPLE) {
    // Field 1 is the column name. A descriptor without ":" leaves it empty, and the element is
    // then called "_".
    std::string name = XMLElementName(f.field[1].data(), f.field[1].size());
    out += "\t<";
    out += name;
    out += '>';
    XMLAppendEscaped(out, v, std::strlen(v));
    out += "</";
    out += name;
    out += ">\n";
    return;
  }
  // The order must follow the descriptor's fields, since the loop pairs tag i with field i.
  static const char *const tags[XML_DESC_FIELDS] = {"set", "column", "type", "maxlen", "decimals", "nulls"};
  out += "\t<column>\n";
  for (int i = 0; i < XML_DESC_FIELDS; ++i) {
    out += "\t\t<";
    out += tags[i];
    out += '>';
    XMLAppendEscaped(out, f.field[i].data(), f.field[i].size());
    out += "</";
    out += tags[i];
    out += ">\n";
  }
  out += "\t\t<value>";
  XMLAppendEscaped(out, v, std::strlen(v));
  out += "</value>\n\t</column>\n";
}

// The pointer leads into rowStart, so setting or resetting the row name may invalidate it.
const char *XMLRowStartTag() { return rowStart.c_str(); }
const char *XMLRowEndTag() { return rowEnd.c_str(); }

void XMLSetRowName(const char *name, size_t n) {
  size_t a = 0;
  while (a < n && name[a] == ' ') ++a;
  while (n > a && name[n - 1] == ' ') --n;
  if (n == a) return;
  // Blanks were trimmed first because they would turn into underscores here: " my row " gives
  // "<my_row>".
  std::string element = XMLElementName(name + a, n - a);
  rowStart = "<" + element + ">";
  rowEnd = "</" + element + ">";
}

void XMLResetRowTags() {
  rowStart = "<row>";
  rowEnd = "</row>";
}
