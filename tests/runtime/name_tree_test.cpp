// The name tree: case-insensitive order, duplicates, names cut to 18
// characters, private payload copies, and freeing a tree that degenerated
// into a long list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/memory/allocator.h"
#include "runtime/memory/name_tree.h"
#include "raise_capture.h"

namespace {

class NameTreeTest : public RaiseCapture {
 protected:
  NameTree root = nullptr;
  void TearDown() override {
    SYMFreeTree(&root);
    RaiseCapture::TearDown();
  }
  NameTreeNode *insert(const char *name, uint32_t value = 0, int raise = 0, int16_t expected = 0) {
    NameTreeNode *node = nullptr;
    EXPECT_EQ(SYMInsert(&root, name, 1, value, nullptr, 0, nullptr, 0, raise, &node), expected) << name;
    return node;
  }
};

TEST_F(NameTreeTest, SecondSpellingOfANameIsADuplicate) {
  NameTreeNode *alpha = insert("Alpha", 1);
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(insert("ALPHA", 2, 0, 4204), alpha);  // the first node is given back
  EXPECT_EQ(alpha->value, 1u);
  EXPECT_EQ(lastCode(), 0);  // not raised without the flag
  EXPECT_EQ(insert("alpha", 3, 1, 4204), alpha);
  EXPECT_EQ(lastCode(), 4204);
  EXPECT_STREQ(ERRLastMessage(), "duplicate alpha");

  NameTreeNode *found = nullptr;
  EXPECT_EQ(SYMFind("alpha", root, &found), 0);
  EXPECT_EQ(found, alpha);
  EXPECT_STREQ(found->name, "Alpha");
}

TEST_F(NameTreeTest, OrderIsCaseInsensitiveAndAPrefixComesFirst) {
  NameTreeNode *m = insert("m");
  NameTreeNode *abc = insert("ABC");
  NameTreeNode *ab = insert("ab");
  NameTreeNode *z = insert("Z");
  EXPECT_EQ(m->left, abc);
  EXPECT_EQ(abc->left, ab);  // "ab" is a proper prefix of "ABC"
  EXPECT_EQ(m->right, z);
  for (const char *name : {"M", "abc", "AB", "z"}) {
    NameTreeNode *n = nullptr;
    EXPECT_EQ(SYMFind(name, root, &n), 0) << name;
  }
}

TEST_F(NameTreeTest, LongNamesAreCutTo18Characters) {
  const char *name = "abcdefghijklmnopqrstuvwxy";  // 25 characters
  NameTreeNode *node = insert(name, 5);
  EXPECT_STREQ(node->name, "abcdefghijklmnopqr");
  NameTreeNode *found = nullptr;
  EXPECT_EQ(SYMFind("ABCDEFGHIJKLMNOPQR", root, &found), 0);
  EXPECT_EQ(found, node);
  EXPECT_EQ(SYMFind(name, root, &found), 0);  // the same long name finds it too
  EXPECT_EQ(found, node);
  EXPECT_EQ(SYMFind("abcdefghijklmnopq", root, &found), 4201);  // 17 characters do not
  insert("abcdefghijklmnopqrZZZ", 0, 0, 4204);  // equal in its first 18 characters
}

TEST_F(NameTreeTest, FindInAnEmptyTree) {
  NameTreeNode *found = reinterpret_cast<NameTreeNode *>(1);
  EXPECT_EQ(SYMFind("x", nullptr, &found), 4201);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(lastCode(), 0);  // not raised
}

TEST_F(NameTreeTest, PayloadsArePrivateCopies) {
  char data1[] = "first";
  int32_t data2 = 0x01020304;
  NameTreeNode *node = nullptr;
  ASSERT_EQ(SYMInsert(&root, "p", 9, 77, data1, 6, &data2, 4, 0, &node), 0);
  std::strcpy(data1, "xxxxx");
  data2 = 0;
  EXPECT_EQ(node->kind, 9);
  EXPECT_EQ(node->value, 77u);
  EXPECT_STREQ(static_cast<char *>(node->payload1), "first");
  int32_t copy;
  std::memcpy(&copy, node->payload2, 4);
  EXPECT_EQ(copy, 0x01020304);
  NameTreeNode *bare = insert("q");
  EXPECT_EQ(bare->payload1, nullptr);
  EXPECT_EQ(bare->payload2, nullptr);
}

TEST_F(NameTreeTest, NamesInOrderFormAList) {
  char name[16];
  for (int i = 0; i < 2000; ++i) {
    std::snprintf(name, sizeof name, "n%06d", i);
    ASSERT_EQ(SYMInsert(&root, name, 0, uint32_t(i), name, 8, nullptr, 0, 0, nullptr), 0);
  }
  int depth = 0;
  for (NameTreeNode *n = root; n != nullptr; n = n->right) {
    EXPECT_EQ(n->left, nullptr);
    ++depth;
  }
  EXPECT_EQ(depth, 2000);  // no balancing
  NameTreeNode *found = nullptr;
  EXPECT_EQ(SYMFind("N001999", root, &found), 0);
  EXPECT_EQ(found->value, 1999u);
  EXPECT_STREQ(static_cast<char *>(found->payload1), "n001999");
}

TEST_F(NameTreeTest, FreeingAVeryDeepTreeNeedsNoStack) {
  // A list 300000 nodes deep, on both sides, as names inserted in order make
  // it: a recursive free would run out of stack.
  NameTreeNode **place = &root;
  for (int i = 0; i < 300000; ++i) {
    auto *n = static_cast<NameTreeNode *>(MEMAlloc(sizeof(NameTreeNode)));
    std::memset(n, 0, sizeof *n);
    n->payload1 = MEMAlloc(4);
    *place = n;
    place = i < 150000 ? &n->right : &n->left;
  }
  SYMFreeTree(&root);
  EXPECT_EQ(root, nullptr);
}

TEST_F(NameTreeTest, FreeNodeFreesASubtree) {
  insert("m");
  insert("c");
  insert("a");
  insert("d");
  insert("x");
  NameTreeNode *c = root->left;
  root->left = nullptr;
  SYMFreeNode(c);  // a, c and d go; the leak checker sees anything left over
  NameTreeNode *found = nullptr;
  EXPECT_EQ(SYMFind("d", root, &found), 4201);
  EXPECT_EQ(SYMFind("x", root, &found), 0);
}

}  // namespace
