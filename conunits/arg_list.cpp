// The argument items: split of the command tail and of each parameter.
#include "conunits/arg_list.h"

#include "conunits/console.h"
#include "platform/platform.h"

constinit ArgList arg_list{};

namespace {

constexpr TextRef kEmpty{"", 0};
constexpr uint8_t kLastSeparator = ' ';  // this and every code below it

// Parameter number `wanted` (from 1) of the command tail, or an empty text
// when there are fewer; `count` becomes the number walked over.
TextRef WalkParams(uint8_t wanted, uint8_t& count) {
  const uint8_t* tail = platform::CommandTail();
  const char* text = reinterpret_cast<const char*>(tail);
  uint16_t end = static_cast<uint16_t>(tail[0] + 1);
  uint16_t at = 1;
  count = 0;
  for (;;) {
    while (at < end && tail[at] <= kLastSeparator) ++at;
    if (at >= end) return kEmpty;
    uint16_t start = at;
    while (at < end && tail[at] > kLastSeparator) ++at;
    if (++count == wanted) return {text + start, static_cast<uint16_t>(at - start)};
  }
}

}  // namespace

uint8_t ParamCount() {
  uint8_t count;
  WalkParams(0, count);
  return count;
}

TextRef ParamStr(uint8_t index) {
  uint8_t count;
  return WalkParams(index, count);
}

void BuildArgList() {
  arg_list = {nullptr, nullptr};
  uint8_t count = ParamCount();
  for (uint8_t i = 1; i <= count; ++i) SplitParam(ParamStr(i));
  arg_list.cursor = arg_list.head;
}

void SplitParam(TextRef param) {
  BoundedText<255> t;
  t.Assign(param);
  if (t.chars[0] == '-') t.chars[0] = '/';
  // Each piece after the first starts at its '/', which is itself never a
  // cutting point, so the search goes on from the character after it.
  uint8_t start = 0;
  for (uint8_t k = 1; k < t.length; ++k) {
    if (t.chars[k] != '/') continue;
    AppendArg({t.chars + start, static_cast<uint16_t>(k - start)});
    start = k;
  }
  AppendArg({t.chars + start, static_cast<uint16_t>(t.length - start)});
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
  // Cutting straight to the item's 79 characters keeps what a 255-character
  // working copy would.
  item->text.Assign(text);
  arg_list.cursor = item;
}

TextRef FirstArg() {
  if (arg_list.head == nullptr) return kEmpty;
  arg_list.cursor = arg_list.head->next;
  return arg_list.head->text.Ref();
}

TextRef NextArg() {
  ArgItem* item = arg_list.cursor;
  if (item == nullptr) return kEmpty;
  arg_list.cursor = item->next;
  return item->text.Ref();
}
