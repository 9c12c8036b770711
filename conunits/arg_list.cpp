// The argument items: split of the command tail and of each parameter.
#include "conunits/arg_list.h"

#include "conunits/console.h"
#include "platform/platform.h"

constinit ArgList arg_list{};

// Room for the first item at the start of the heap, which hands it out as
// any other: on DOS the start-up ends the program with fatal error 203 where
// the memory granted does not hold it (platform/dos/com.ld).
extern "C" {
[[gnu::used, gnu::section(".heap")]] alignas(ArgItem) char heap_reserve[sizeof(ArgItem)];
}

namespace {

constexpr uint8_t kLastSeparator = ' ';  // this and every code below it

// Walks the command tail's parameters up to number `wanted` (from 1) and
// stores it in `param`, when there is one; returns how many it walked over.
uint8_t WalkParams(uint8_t wanted, BoundedText<255>* param) {
  const uint8_t* tail = platform::CommandTail();
  uint16_t end = static_cast<uint16_t>(tail[0] + 1);
  uint16_t at = 1;
  uint8_t count = 0;
  for (;;) {
    while (at < end && tail[at] <= kLastSeparator) ++at;
    if (at >= end) return count;
    uint16_t start = at;
    while (at < end && tail[at] > kLastSeparator) ++at;
    if (++count == wanted) {
      StoreChars(param->data, 255, tail + start, static_cast<uint8_t>(at - start));
      return count;
    }
  }
}

}  // namespace

uint8_t ParamCount() {
  return WalkParams(0, nullptr);
}

BoundedText<255> ParamStr(uint8_t index) {
  BoundedText<255> param;
  WalkParams(index, &param);
  return param;
}

void BuildArgList() {
  arg_list = {nullptr, nullptr};
  uint8_t count = ParamCount();
  for (uint8_t i = 1; i <= count; ++i) SplitParam(ParamStr(i).Ref());
  arg_list.cursor = arg_list.head;
}

void SplitParam(TextRef param) {
  BoundedText<255> t;
  t.Assign(param);
  // Each piece after the first starts at its '/', which is itself never a
  // cutting point, so the search goes on from the character after it. The
  // count is wider than 8 bits, so that it can pass a 255-character text's
  // end; an empty text gives no piece.
  BoundedText<255> piece;
  uint8_t start = 0;
  for (unsigned k = 1; k <= t.Length(); ++k) {
    if (k != t.Length() && t[static_cast<uint8_t>(k)] != '/') continue;
    StoreChars(piece.data, 255, &t[start], static_cast<uint8_t>(k - start));
    // Every later piece begins with '/', so only the parameter's own first
    // character can be a '-' here.
    if (piece[0] == '-') piece[0] = '/';
    AppendArg(piece.Ref());
    start = static_cast<uint8_t>(k);
  }
}

void AppendArg(TextRef text) {
  auto* item = static_cast<ArgItem*>(platform::Allocate(sizeof(ArgItem)));
  if (item == nullptr) HeapOverflowError();
  if (arg_list.head == nullptr) {
    arg_list.head = item;
  } else {
    arg_list.cursor->next = item;
  }
  item->next = nullptr;
  // Straight to the item's 79 characters: a 255-character working copy
  // first would keep the same.
  item->text.Assign(text);
  arg_list.cursor = item;
}

TextRef FirstArg() {
  if (arg_list.head == nullptr) return Lit<"">;
  arg_list.cursor = arg_list.head->next;
  return arg_list.head->text.Ref();
}

TextRef NextArg() {
  ArgItem* item = arg_list.cursor;
  if (item == nullptr) return Lit<"">;
  arg_list.cursor = item->next;
  return item->text.Ref();
}
