// Fixture of the painter sets' tests: the record tests' database file and
// work folder, the painter's sets installed behind the record layer and
// configured with the default options on a screen of 24 x 80, and record
// images written out by hand (a state byte 1 before each value).
#pragma once
#include <string>

#include "record_fixture.h"
#include "runtime/memory/allocator.h"
#include "storage/storage_hooks.h"
#include "vakrun/mob_field.h"
#include "vakrun/mob_image.h"
#include "vakrun/mob_records.h"
#include "vakrun/mob_state.h"

class PainterTest : public RecordTest {
 protected:
  void SetUp() override {
    RecordTest::SetUp();
    MOBInstall();
    MOBConfigure("200", "5");
    MOBSetScreenSize(24, 80);
  }
  void TearDown() override {
    MEMTestFailNext(0);
    MOBFreeAll();
    EIOSetMemorySets(nullptr);
    RecordTest::TearDown();
  }

  // An image of n bytes, all fields not stated.
  static std::string blank(int n) { return std::string(size_t(n), '\0'); }
  // Puts a value at its offset: the state byte 1 before it, the text
  // blank-padded to the width.
  static void put(std::string &image, int off, int width, const std::string &text) {
    image[size_t(off - 1)] = '\1';
    std::string v = text.substr(0, size_t(width));
    v.resize(size_t(width), ' ');
    image.replace(size_t(off), size_t(width), v);
  }
  static const uint8_t *bytes(const std::string &s) { return reinterpret_cast<const uint8_t *>(s.data()); }

  static ESFILE openSet(const char *name, int16_t *rc = nullptr) {
    ESFILE f;
    int16_t r = EIOOpen(name, 0, 2, &f);
    if (rc) *rc = r;
    else EXPECT_EQ(r, 0) << name;
    return f;
  }
  // Writes the command record with a letter (and the other fields as the
  // command image gives them).
  static int16_t command(char letter) {
    ESFILE f = openSet("9997 ");
    uint8_t image[MOB_COMMAND_IMAGE];
    MOBGetCommand(image, MOB_COMMAND_IMAGE);
    image[MOB_CMD_LETTER] = uint8_t(letter);
    return EIOUpdate(&f, RecordAddress{}, image, MOB_COMMAND_IMAGE);
  }
  // The command record's image.
  static std::string commandImage() {
    ESFILE f = openSet("9997 ");
    std::string image = blank(MOB_COMMAND_IMAGE);
    int length = MOB_COMMAND_IMAGE;
    EXPECT_EQ(EIORead(&f, RecordAddress{}, reinterpret_cast<uint8_t *>(image.data()), &length), 0);
    return image;
  }

  // A variable alphanumeric field image of form `form` at canvas row, column.
  static std::string fieldImage(const std::string &second, int form, int row, int column, int width = 5,
                                int height = 1, char status = 'N') {
    std::string m = blank(MOB_FIELD_IMAGE);
    put(m, MOB_FLD_NAME1, 18, "Emp");
    put(m, MOB_FLD_NAME2, 18, second);
    put(m, MOB_FLD_NAME3, 18, "");
    put(m, MOB_FLD_NUMBER, 3, "  1");
    put(m, MOB_FLD_ROW, 3, std::string(3 - std::to_string(row).size(), ' ') + std::to_string(row));
    put(m, MOB_FLD_COLUMN, 3, std::string(3 - std::to_string(column).size(), ' ') + std::to_string(column));
    put(m, MOB_FLD_WIDTH, 3, std::string(3 - std::to_string(width).size(), ' ') + std::to_string(width));
    put(m, MOB_FLD_HEIGHT, 3, std::string(3 - std::to_string(height).size(), ' ') + std::to_string(height));
    put(m, MOB_FLD_CLASS, 1, "V");
    put(m, MOB_FLD_TYPE, 1, "A");
    put(m, MOB_FLD_LETTERS + 2 * MOB_L_STATUS, 1, std::string(1, status));
    put(m, MOB_FLD_LETTERS + 2 * MOB_L_PRESENCE, 1, "1");
    setNumber(m, MOB_FLD_END_NUMBERS + 4 * MOB_N_FORM, 3, form);
    setNumber(m, MOB_FLD_END_NUMBERS + 4 * MOB_N_CANVAS_ROW, 3, row);
    setNumber(m, MOB_FLD_END_NUMBERS + 4 * MOB_N_CANVAS_COLUMN, 3, column);
    put(m, MOB_FLD_BASE_TYPE, 1, "A");
    return m;
  }
  static void setNumber(std::string &m, int off, int width, int value) {
    std::string v = std::to_string(value);
    put(m, off, width, std::string(size_t(width) - v.size(), ' ') + v);
  }
  static std::string formImage(int number, int row, int column, int down = 1, int across = 1, char state = 'I') {
    std::string m = blank(MOB_FORM_IMAGE);
    const int values[] = {number, row, column, down, across, 0, 0};
    for (int i = 0; i < 7; ++i) setNumber(m, MOB_FRM_NUMBER + 4 * i, 3, values[i]);
    put(m, MOB_FRM_PRESENCE, 1, "1");
    put(m, MOB_FRM_STATE, 1, std::string(1, state));
    put(m, MOB_FRM_LETTER, 1, " ");
    return m;
  }
  // Adds a record to a set: its slot (-1 on failure, *rc the code).
  static int add(const char *name, const std::string &image, int16_t *rc = nullptr) {
    ESFILE f = openSet(name);
    RecordAddress at;
    int16_t r = EIOAdd(&f, &at, bytes(image), int(image.size()));
    if (rc) *rc = r;
    else EXPECT_EQ(r, 0);
    return r ? -1 : at.TOffset;
  }
  static int16_t update(const char *name, int slot, const std::string &image) {
    ESFILE f = openSet(name);
    RecordAddress at;
    at.TblockNum = 1;
    at.TOffset = int16_t(slot);
    return EIOUpdate(&f, at, bytes(image), int(image.size()));
  }
  static std::string read(const char *name, int slot, int size, int16_t *rc = nullptr) {
    ESFILE f = openSet(name);
    RecordAddress at;
    at.TblockNum = 1;
    at.TOffset = int16_t(slot);
    std::string image = blank(size);
    int length = size;
    int16_t r = EIORead(&f, at, reinterpret_cast<uint8_t *>(image.data()), &length);
    if (rc) *rc = r;
    else EXPECT_EQ(r, 0);
    return image;
  }
  // The status letter of a field slot.
  static char status(int slot) {
    const PainterField *f = MOBField(slot);
    return f ? f->letters[MOB_L_STATUS] : '?';
  }
};
