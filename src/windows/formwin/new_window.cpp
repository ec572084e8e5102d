// WSNewWindow: opens a language window other than a character window. The
// window table is reached through the hooks of the forms run time; here are
// the values the new state takes, its geometry (cells or twips, the sizes
// that reach to the parent's or the screen's last row and column), and the
// platform window that shows it.
#include <algorithm>
#include <cstring>
#include <string>

#include "runtime/errors/errors.h"
#include "runtime/start/options.h"
#include "windows/screen/window_device.h"
#include "windows/formwin/window_formwin.h"
#include "windows/screen/window_geometry.h"
#include "windows/window_hooks.h"
#include "windows/dialogs/window_msgbox.h"
#include "windows/window_state.h"
#include "windows/tree/window_tree.h"

namespace {

constexpr int kNameArgument = 2;
constexpr int kColourBitsAtOpen = 3;
constexpr int kOptionBitsAtOpen = 384;
constexpr int kCurrentStateSelectable = 2;
constexpr int kDefaultForegroundSlot = 20;
constexpr int kDefaultBackgroundSlot = 17;
constexpr int kNavigationBackground = 1;
constexpr int kNavigationWindow = 4;
constexpr int kAxisRows = 1, kAxisColumns = 2;
constexpr int kBorderAttributePlatform = 0x10;
// These stand in when the option for twips per row or column is zero or negative, which also keeps
// the divisions in geometryOf from dividing by zero.
constexpr int kTwipsPerRowDefault = 250, kTwipsPerColumnDefault = 100;

// Copies up to the first zero byte, the given length or the limit, whichever comes first, so the
// source need not be terminated. A null pointer or a length of zero or less gives an empty string.
std::string bounded(const char *text, int length, size_t limit) {
  if (!text || length <= 0) return std::string();
  size_t n = 0;
  while (n < size_t(length) && n < limit && text[n]) ++n;
  return std::string(text, n);
}

template <size_t N>
void copyInto(char (&out)[N], const std::string &text) {
  // Longer text is cut to N - 1 characters, which leaves room for the terminating zero.
  const size_t n = std::min(text.size(), N - 1);
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

// A position code with its vertical part made top (the size reaches down
// from the top) or its horizontal part made left.
int codeToTop(int code) {
  // With codeToLeft applied afterwards, every code from 4 to 12 ends as 9: 4 becomes 6 and then 9,
  // 12 becomes 10 and then 9.
  switch (code) {
    case 4: case 5: return 6;
    case 7: case 11: return 9;
    case 8: case 12: return 10;
    default: return code;
  }
}
int codeToLeft(int code) {
  switch (code) {
    case 4: case 8: return 7;
    case 5: case 12: return 11;
    case 6: case 10: return 9;
    default: return code;
  }
}

int positive(int value, int fallback) { return value > 0 ? value : fallback; }

struct Geometry {
  int row, column, height, width;
};

// The size and position of a window other than the background window,
// before the fit to the screen.
Geometry geometryOf(const WindowRecord &r, const WMWindowValues &v) {
  // Reads kindBits and parent from v, so the caller must set both before the call. Rows and
  // columns in the result count from 1.
  const WindowHooks &h = WSHooks();
  const bool twips = CNFYes(OPT_USE_TWIP_DIMENSIONS);
  const int perRow = positive(CNFNumber(OPT_TWIPSPERROW), kTwipsPerRowDefault);
  const int perColumn = positive(CNFNumber(OPT_TWIPSPERCOL), kTwipsPerColumnDefault);
  const bool child = (v.kindBits & kWindowKindChild) != 0;
  int rows = WSScreenHeight(), columns = WSScreenWidth();
  // A child window is measured against its parent, so a missing size reaches to the parent's last
  // row or column instead of the screen's.
  if (child && h.WMWindowExtent) h.WMWindowExtent(v.parent, &rows, &columns);
  // Twips are used only when both twip sizes are given and either the option asks for them or the
  // record has no cell size at all.
  const bool cells =
      (!twips && (r.height > 0 || r.width > 0)) || r.twipHeight == kTwipNotGiven || r.twipWidth == kTwipNotGiven;
  Geometry g{};
  if (!cells) {
    // The division drops the remainder and one is added: at 250 twips per row, 1000 twips give 5
    // rows and 999 give 4.
    g.height = r.twipHeight / perRow + 1;
    g.width = r.twipWidth / perColumn + 1;
  } else {
    g.height = r.height;
    g.width = r.width;
  }
  // A twip position needs both of its parts; if either is missing, the row and column of the
  // record decide, even though the size came from twips.
  if (!cells && r.twipRow != kTwipNotGiven && r.twipColumn != kTwipNotGiven) {
    g.row = r.twipRow / perRow + 1;
    g.column = r.twipColumn / perColumn + 1;
  } else if (r.column == kPositionCodeColumn) {
    // With this column value the row holds a position code. A missing size will stretch to the far
    // edge, so the code is first changed to start at the top or left.
    int code = r.row;
    if (g.height <= 0) code = codeToTop(code);
    if (g.width <= 0) code = codeToLeft(code);
    const int parent = child ? v.parent : -1;
    g.row = h.WMAlignPosition ? h.WMAlignPosition(parent, kAxisRows, code, std::max(g.height, 0)) : 1;
    g.column = h.WMAlignPosition ? h.WMAlignPosition(parent, kAxisColumns, code, std::max(g.width, 0)) : 1;
  } else {
    g.row = std::max(r.row, 0);
    g.column = std::max(r.column, 0);
  }
  // This has to follow the position, since the size is what remains from there: on 25 rows, a
  // window at row 5 gets 25 - 5 + 1 = 21 rows.
  if (g.height <= 0) g.height = rows - g.row + 1;
  if (g.width <= 0) g.width = columns - g.column + 1;
  return g;
}

// The platform style of a bordered window; the caption bit also marks the
// language window as having one.
uint32_t borderedStyle(const WindowRecord &r, WMWindowValues &v) {
  uint32_t style = 0;
  if (r.flags & kRecordSizable) style |= WS_SIZABLE;
  // A caption kind brings the system menu and makes the window movable. A window that is movable
  // by its flag alone still gets a caption below, but no system menu.
  if (r.captionKind > 0) style |= WS_SYSMENU | WS_MOVABLE;
  if (r.flags & kRecordMovable) style |= WS_MOVABLE;
  if (style & WS_MOVABLE) {
    style |= WS_CAPTION;
    v.outputBits |= kOutputHasCaption;
  }
  return style | WS_OWNVSCROLL;
}

// Frees what the open took after its slot; the result stays the caller's.
int fail(int slot, WND *created, int result, int *number) {
  if (WSHooks().WMFreeWindow) WSHooks().WMFreeWindow(slot);
  // The desktop is excluded because it outlives any one language window, and the live check skips
  // a window that is already gone once the slot has been freed.
  if (created && created != GetDesktopWindow() && WSIsLive(created)) DestroyWindow(created);
  *number = -1;
  return result;
}

}  // namespace

// Returns 0 with the slot in *number, or an error code with *number at -1. From the moment the
// slot is taken, failures must leave through fail so that the slot is given back.
int WSNewWindow(const WindowRecord &r, int *number, int parent) {
  const WindowHooks &h = WSHooks();
  *number = -1;
  const std::string name = bounded(r.name, r.nameLength, sizeof r.name - 1);
  ERRPushText(kNameArgument, name.c_str());
  const bool background = r.definitionId == kBackgroundWindowId;
  // The background window can only be opened before the language layer has started. No slot is
  // held yet, so a plain return is enough.
  if (background && WSLanguageLayerStarted()) return kErrorBackgroundOpen;
  const int slot = h.WMTakeFreeSlot ? h.WMTakeFreeSlot() : -1;
  if (slot < 0) return kErrorNoFreeSlot;
  if (h.WMAllocWindow && !h.WMAllocWindow(slot)) return fail(slot, nullptr, kErrorWindowMemory, number);

  WMWindowValues v{};
  v.number = slot;
  copyInto(v.name, name);
  v.nameLength = int(name.size());
  v.colourBits = kColourBitsAtOpen;
  v.windowState = r.requestedState == 1 ? 2 : (r.requestedState == -1 ? 3 : 1);
  // Slot 0 is replaced by the default only when parent is 0; under any other parent the 0 is kept.
  v.foregroundSlot = r.foregroundSlot == 0 && parent == 0 ? kDefaultForegroundSlot : r.foregroundSlot;
  v.backgroundSlot = r.backgroundSlot == 0 && parent == 0 ? kDefaultBackgroundSlot : r.backgroundSlot;
  v.notificationBits = r.notificationBits;
  // The shift binds tighter than the or, so the current state sits in the high nibble and the
  // activation kind in the low one: kind 3 gives 2 * 16 + 3 = 35.
  v.stateNibbles = kCurrentStateSelectable << 4 | (r.activationKind & 0xf);
  v.optionBits = kOptionBitsAtOpen;
  v.styleBits = kWindowStyleFramed;

  WND *platform = nullptr;
  if (background) {
    v.navigationMode = kNavigationBackground;
    v.styleBits &= ~(kWindowStyleFramed | kWindowStyleKeepsFocus);
    v.borderStyle = kBorderStyleBackground;
    v.outputBits |= kOutputHasCaption;
    v.parent = -1;
    // The background window takes over the existing desktop instead of creating a window. Its text
    // area is cut to the screen, while height and width keep the record's values.
    platform = GetDesktopWindow();
    v.height = r.height;
    v.width = r.width;
    v.textRows = std::min(r.height, WSScreenHeight());
    v.textColumns = std::min(r.width, WSScreenWidth());
    v.row = r.row;
    v.column = r.column;
  } else {
    v.navigationMode = kNavigationWindow;
    if (r.flags & kRecordKeepsFocus) v.styleBits |= kWindowStyleKeepsFocus;
    // The child bit and the parent below must be in place before geometryOf, which picks the area
    // to measure against from them.
    if (r.windowKind == 2) v.kindBits |= kWindowKindChild;
    v.colourBits = r.colourBits;
    if (r.colourBits & kColourBitRgbForeground) v.rgbForeground = RgbToColorIndex(r.rgbForeground);
    if (r.colourBits & kColourBitRgbBackground) v.rgbBackground = RgbToColorIndex(r.rgbBackground);
    v.parent = parent;
    uint32_t style = 0;
    if (r.border) {
      style = borderedStyle(r, v);
      v.borderStyle = kBorderStylePlatform;
    } else {
      v.borderStyle = kBorderStyleCells;
    }
    Geometry g = geometryOf(r, v);
    v.textRows = g.height;
    v.textColumns = g.width;
    // Taken before the clamp, so the form size and the further values keep the requested size even
    // if the window is then fitted to the screen.
    v.formHeight = g.height;
    v.formWidth = g.width;
    v.furtherValues[0] = 0;
    v.furtherValues[1] = g.width;
    v.furtherValues[2] = g.height;
    v.groupOwner = 0;
    const int clamp = h.WMClampWindow ? h.WMClampWindow(&g.row, &g.column, &g.height, &g.width) : 0;
    // The outer size includes the frame, one cell on each side: a window of 10 by 40 has 8 rows
    // and 38 columns of text.
    if (r.border) {
      v.textRows = g.height - 2;
      v.textColumns = g.width - 2;
    }
    v.row = g.row;
    v.column = g.column;
    v.height = g.height;
    v.width = g.width;
    if (r.border) {
      // The style is passed to CreateWindow, so the status row bit has to be added before that
      // call.
      if (r.flags & kRecordStatusLine) style |= WS_STATUSROW;
      const std::string title = bounded(r.title, r.titleLength, kWindowTitleLimit);
      // Language positions count from 1 and platform positions from 0, hence the subtraction. The
      // title is passed only if the style has a caption.
      platform = CreateWindow(CLS_VAKPOPUP, (style & WS_CAPTION) ? title.c_str() : nullptr, g.column - 1, g.row - 1,
                              g.height, g.width, nullptr, nullptr, nullptr, style);
    } else {
      platform = CreateWindow(CLS_VAKCHILD, nullptr, g.column - 1, g.row - 1, g.height, g.width, nullptr,
                              GetDesktopWindow(), nullptr, 0);
    }
    if (!platform) {
      MessageBox("Could not open window.", "VAK Error", MB_OK, 1);
      return fail(slot, nullptr, clamp, number);
    }
    if (r.border && (r.flags & kRecordStatusLine)) {
      // The status bar entry refers to the form window itself, not to a separate window.
      v.statusBar = platform;
      v.statusText = true;
    }
  }
  v.platformWindow = platform;

  const bool twips = CNFYes(OPT_USE_TWIP_DIMENSIONS);
  v.windowTag = r.windowTag;
  v.windowId = r.definitionId;
  v.textAttribute = r.textAttribute;
  // With twip dimensions, reverse survives only if the record names both colour slots; the
  // defaults filled in above do not count. It must be cleared before the colours are applied,
  // because WSApplyWindowColors swaps the pair on this bit.
  if (twips && !(r.foregroundSlot && r.backgroundSlot)) v.textAttribute &= ~kTextAttributeReverse;
  if (platform) {
    WSApplyWindowColors(platform, {v.colourBits, v.rgbForeground, v.rgbBackground, v.foregroundSlot,
                                   v.backgroundSlot, v.textAttribute});
  }
  v.borderAttribute = r.borderAttribute | (v.borderStyle == kBorderStylePlatform ? kBorderAttributePlatform : 0);
  v.borderForeground = r.borderForeground;
  v.borderColour = r.borderColour;
  v.opaque = r.opaque;
  // Every window but the background one is framed here, so the record's fill character takes
  // effect only for the background window.
  v.fillCharacter = (v.styleBits & kWindowStyleFramed) ? ' ' : r.fillCharacter;
  v.border = r.border;
  // Inside a border the first text cell is row 2, column 2, as the cells include the frame.
  v.cursorRow = v.cursorColumn = r.border ? 2 : 1;
  std::memcpy(v.borderCharacters, r.borderCharacters, sizeof v.borderCharacters);
  copyInto(v.title, background ? name : bounded(r.title, r.titleLength, sizeof v.title - 1));
  v.closeCallback = h.FMReleaseWindowForms;
  v.statusCallback = nullptr;
  // The border needs cells too: 20 rows by 78 columns of text take 22 * 80 = 1760 cells.
  v.cellCount = r.border ? (v.textRows + 2) * (v.textColumns + 2) : v.textRows * v.textColumns;
  // The values are stored before the hooks below run, since those are handed the slot number and
  // not v.
  if (h.WMSetWindowValues) h.WMSetWindowValues(slot, v);
  // Null for the background window, so a later failure leaves the desktop standing.
  WND *created = background ? nullptr : platform;
  if (h.WMAllocWindowCells && !h.WMAllocWindowCells(slot, v.cellCount)) {
    return fail(slot, created, kErrorWindowMemory, number);
  }

  // Each step runs only while the result is still 0, and an absent hook counts as success. The
  // first error undoes the open, and *number receives the slot only after all steps have passed.
  int result = h.WMPrepareWindow ? h.WMPrepareWindow(slot) : 0;
  if (result == 0 && h.WMLinkWindow) result = h.WMLinkWindow(slot, true);
  if (result == 0 && h.WMTakeBreak) h.WMTakeBreak();
  if (result == 0 && h.WMClearWindow) result = h.WMClearWindow(slot, 1, 1);
  if (result != 0) return fail(slot, created, result, number);
  *number = slot;
  return 0;
}
