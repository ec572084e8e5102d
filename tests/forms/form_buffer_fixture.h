// Test fixture of the definition cache and the field table: a form buffer
// of 5 slots with a runtime state of its own made live for the test, and
// the live state put back afterwards; over a plain test or another fixture
// (the language windows', for loads into a framed window).
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "forms/cache/definition_cache.h"
#include "forms/fields/field_table.h"

template <class Base>
class FormBufferTestOn : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    FMInitBufferStorage(&buffer_, 5);
    state_ = FMNewRuntimeState(false, false);
    buffer_.state = state_.get();
    saved_ = FMLive();
    FMLive() = state_.get();
  }
  void TearDown() override {
    FMCloseInstance(true);
    FMFreeBufferStorage(&buffer_);
    FMLive() = saved_;
    Base::TearDown();
  }
  FormBuffer buffer_;
  std::unique_ptr<FormRuntimeState> state_;
  FormRuntimeState *saved_ = nullptr;
};
using FormBufferTest = FormBufferTestOn<::testing::Test>;
