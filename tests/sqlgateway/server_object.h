// Puts an entity set of the test dictionary on a server: its server number
// and, when given, its owner and table names on the server.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "dictionary/definitions/creators.h"
#include "dictionary/dict_objects.h"
#include "dictionary/objects/object_cache.h"
#include "storage/records/record_address.h"
#include "sqlgateway/sql_object_names.h"

inline void SQLTestOnServer(DictObject *set, int server, const std::string &owner, const std::string &table) {
  int16_t code = 0;
  DescriptorSlot *s = DIRReadDescriptor(set, 2, &code);
  ASSERT_NE(s, nullptr);
  s->record[SR_SERVER] = uint8_t(server);
  for (auto [offset, text] : {std::pair<int, std::string>{SQL_OWNER_NAME_AT, owner}, {SQL_TABLE_NAME_AT, table}}) {
    if (text.empty()) continue;
    RecordAddress at;
    ASSERT_EQ(DDAddAuxRecord(s, &at, reinterpret_cast<const uint8_t *>(text.data()), int(text.size())), 0);
    RAPut(s->record + offset, at);
  }
  ASSERT_EQ(DIRWriteDescriptor(s), 0);
}
