// The PPM model's start state and per-symbol steps, driven directly (no coder): initial tables,
// the first symbol of a fresh model, rescaling, and continuing a model.
#include <gtest/gtest.h>

#include "codec/ppm/ppm_model.h"

namespace kvr::ppm {
namespace {

class PpmModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(model.heap.Allocate(1));
    ASSERT_TRUE(model.StartModel(6));
  }
  uint8_t* State(uint8_t* ctx, uint32_t i) { return model.StatesOf(ctx) + i * kStateSize; }
  PpmModel model;
};

TEST_F(PpmModelTest, FreshModelTables) {
  EXPECT_EQ(model.BinSumm(0, 0), 16384 - 15581 / 2);
  EXPECT_EQ(model.BinSumm(0, 8), model.BinSumm(0, 0));
  EXPECT_EQ(model.BinSumm(24, 7), 16384 - 24657 / 216);
  EXPECT_EQ(model.BinSumm(6, 0), 16384 - 0x3CDD / 9);
  EXPECT_EQ(model.See(0, 0).summ, 56);
  EXPECT_EQ(model.See(0, 0).shift, 3);
  EXPECT_EQ(model.See(0, 0).count, 7);
  EXPECT_EQ(model.See(23, 31).summ, 4120);
  EXPECT_EQ(kModelTables.quant[4], 4);
  EXPECT_EQ(kModelTables.quant[5], 5);
  EXPECT_EQ(kModelTables.quant[7], 6);
  EXPECT_EQ(kModelTables.quant[8], 7);
  EXPECT_EQ(model.OrderFall(), 6);
  EXPECT_EQ(model.EscCount(), 1);
}

TEST_F(PpmModelTest, RootHoldsEveryByteOnce) {
  uint8_t* root = model.BeginSymbol();
  EXPECT_EQ(NumStats(root), 255);
  EXPECT_EQ(SummFreq(root), 257);
  EXPECT_EQ(Suffix(root), 0u);
  for (uint32_t i = 0; i < 256; ++i) {
    EXPECT_EQ(Symbol(State(root, i)), i);
    EXPECT_EQ(Freq(State(root, i)), 1);
  }
}

TEST_F(PpmModelTest, FirstSymbolIsPromotedPastItsNeighbour) {
  uint8_t* root = model.BeginSymbol();
  model.FirstFoundLater(root, State(root, 0x41));  // count position 65 of 257
  EXPECT_EQ(Symbol(State(root, 64)), 0x41);
  EXPECT_EQ(Freq(State(root, 64)), 5);
  EXPECT_EQ(Symbol(State(root, 65)), 0x40);
  EXPECT_EQ(SummFreq(root), 261);
  EXPECT_EQ(model.FoundState(), State(root, 64));
  EXPECT_EQ(model.EndSymbol(), 0x41);
  EXPECT_FALSE(model.Failed());
  // The update wrote the byte to the text area and built nothing yet (orderFall was not 0).
  EXPECT_EQ(model.heap.TextPos(), 1u);
  EXPECT_EQ(model.heap.Base()[0], 0x41);
}

TEST_F(PpmModelTest, RescaleKeepsOnesWhileBelowTheLongestOrder) {
  uint8_t* root = model.BeginSymbol();
  // Finding the first state again and again pushes it past 124 and halves the context.
  for (int i = 0; i < 31; ++i) model.FirstFoundTop(root, State(root, 0), SummFreq(root));
  EXPECT_EQ(model.Events().rescales, 1u);
  EXPECT_EQ(Freq(State(root, 0)), (1 + 124 + 4 + 1) / 2);  // (freq + 4 + adder) / 2
  EXPECT_EQ(Freq(State(root, 255)), 1);                     // (1 + 1) / 2: nothing dropped
  EXPECT_EQ(NumStats(root), 255);
  EXPECT_NE(Flags(root) & kFlagRescaled, 0);
  // summFreq: the halved frequencies plus half (rounded up) of the escape share of 1.
  EXPECT_EQ(SummFreq(root), 65 + 255 + 1);
}

TEST_F(PpmModelTest, ContinuingKeepsTheModelAndClearsMasks) {
  for (uint8_t byte : {'a', 'b', 'a', 'b', 'a'}) {
    uint8_t* ctx = model.BeginSymbol();
    if (NumStats(ctx) == 0) {  // a context built by the update predicts the byte seen there before
      ASSERT_EQ(Symbol(OneState(ctx)), byte);
      model.BinaryFound(ctx, model.BinaryProbability(ctx));
      ASSERT_EQ(model.EndSymbol(), byte);
      continue;
    }
    uint8_t* s = State(ctx, 0);
    while (Symbol(s) != byte) s += kStateSize;
    if (s == State(ctx, 0))
      model.FirstFoundTop(ctx, s, SummFreq(ctx));
    else
      model.FirstFoundLater(ctx, s);
    ASSERT_EQ(model.EndSymbol(), byte);
  }
  const uint32_t maxContext = model.MaxContextRef();
  const uint32_t textPos = model.heap.TextPos();
  ASSERT_TRUE(model.StartModel(0));
  EXPECT_EQ(model.MaxContextRef(), maxContext);
  EXPECT_EQ(model.heap.TextPos(), textPos);
  EXPECT_EQ(model.EscCount(), 1);
  int depth = 0;
  for (uint32_t c = maxContext; Suffix(model.Context(c)) != 0; c = Suffix(model.Context(c))) ++depth;
  EXPECT_EQ(model.OrderFall(), 6 - depth);
}

TEST(PpmModel, ContinuingWithoutAModelOrRootlessHeapFails) {
  PpmModel model;
  ASSERT_TRUE(model.heap.Allocate(1));
  EXPECT_FALSE(model.StartModel(0));
  ASSERT_TRUE(model.heap.Allocate(0));
  EXPECT_FALSE(model.StartModel(6));
  EXPECT_FALSE(model.HasModel());
}

}  // namespace
}  // namespace kvr::ppm
