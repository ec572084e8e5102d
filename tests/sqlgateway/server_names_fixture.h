// Test fixture of the SQL writers' server names: the dictionary tests'
// root directory with the tree pool and the SQL text started, and helpers
// that make sets and fields with their server owner, table and column names.
#pragma once
#include <string>

#include "dictionary_fixture.h"
#include "runtime/memory/tree_pool.h"
#include "sqlgateway/sql_object_names.h"
#include "sqlgateway/sql_text.h"
#include "storage/records/record_address.h"

class ServerNamesTest : public DictionaryTest {
 protected:
  void SetUp() override {
    DictionaryTest::SetUp();
    ASSERT_EQ(TRInitPool(), 0);
    SQLResetText();
  }

  // The record holding a set's or field's server names (read for update).
  static DescriptorSlot *namesSlot(DictObject *o) {
    int16_t code = 0;
    DescriptorSlot *s = DIRReadDescriptor(o, 2, &code);
    EXPECT_NE(s, nullptr) << o->name;
    if (s && o->kind == DD_KIND_RELATIONSHIP_FILE) s = DIRReadLinkedDescriptor(s, 2, &code);
    return s;
  }
  // A new object whose name addresses are all block -1, as the definition
  // compiler leaves them; a relationship gets its linked structure record.
  static DictObject *object(const char *name, int kind, DictObject *owner = nullptr) {
    DictObject *o = make(name, kind, owner);
    if (!o) return nullptr;
    int16_t code = 0;
    DescriptorSlot *s = DIRReadDescriptor(o, 2, &code);
    if (kind == DD_KIND_FIELD) RAPut(s->record + SQL_COLUMN_NAME_AT, RecordAddress{});
    if (kind == DD_KIND_RELATIONSHIP_FILE) {
      DescriptorSlot *linked = DIRAddStructure(s, &code);
      EXPECT_NE(linked, nullptr);
      EXPECT_EQ(DIRWriteDescriptor(s), 0);
      s = linked;
    }
    if (kind != DD_KIND_FIELD) {
      RAPut(s->record + SQL_OWNER_NAME_AT, RecordAddress{});
      RAPut(s->record + SQL_TABLE_NAME_AT, RecordAddress{});
    }
    EXPECT_EQ(DIRWriteDescriptor(s), 0);
    return o;
  }
  // Stores a name record and its address at offset of the object's names record.
  static void setName(DictObject *o, int offset, const std::string &text) {
    DescriptorSlot *s = namesSlot(o);
    RecordAddress at;
    ASSERT_EQ(DDAddAuxRecord(s, &at, reinterpret_cast<const uint8_t *>(text.data()), int(text.size())), 0);
    RAPut(s->record + offset, at);
    ASSERT_EQ(DIRWriteDescriptor(s), 0);
  }
  static void setAddress(DictObject *o, int offset, RecordAddress at) {
    DescriptorSlot *s = namesSlot(o);
    RAPut(s->record + offset, at);
    ASSERT_EQ(DIRWriteDescriptor(s), 0);
  }
};
