#pragma once
// Shared by the store tests: a selected pack pair for the test's life, and the message of a
// failure.
#include "Exception.h"
#include "FrameCodec.h"

#include <gtest/gtest.h>

#include "UDStructures.h"

#include <string>

// Selects a pack pair (1 unless a test selects another) over a context of its own.
// The limits of a store object built on its own: text limits and answer slots, and for a table
// its request slots, activations and steps per activation.
inline TStoreLimits ItemLimits(std::int32_t request, std::int32_t answer, std::int32_t description,
                               std::int32_t answerSlots) {
    TStoreLimits l = TStoreLimits::None();
    l.MaxReqLen = request;
    l.MaxAnsLen = answer;
    l.MaxDescrLen = description;
    l.MultiAnswerNum = answerSlots;
    return l;
}
inline TStoreLimits RequestTableLimits(std::int32_t request, std::int32_t answer, std::int32_t description,
                                       std::int32_t slots, std::int32_t answerSlots) {
    TStoreLimits l = ItemLimits(request, answer, description, answerSlots);
    l.MaxReqCount = slots;
    return l;
}
inline TStoreLimits ActivationTableLimits(std::int32_t request, std::int32_t answer, std::int32_t description,
                                          std::int32_t steps, std::int32_t activations, std::int32_t answerSlots) {
    TStoreLimits l = ItemLimits(request, answer, description, answerSlots);
    l.ActAnsMaxCount = steps;
    l.ActMaxCount = activations;
    return l;
}

class PackPairTest : public ::testing::Test {
protected:
    void SetUp() override { SelectCodec(&codec, 1); }
    void TearDown() override { ClearCodec(&codec); }
    void Select(int pair) { SelectCodec(&codec, pair); }

    TCodecContext codec;
};

// The message of the Exception the call raises; "(no failure)" when it returns.
template <class Call>
std::string MessageOf(Call&& call) {
    try {
        call();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "(no failure)";
}
