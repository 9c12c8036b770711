// The argument items: split of the command tail and of each parameter.
#include "conunits/arg_list.h"

#include "platform/platform.h"

// The heap room that UARTSET's start-up checks before the program runs is
// one item (ARG_ITEM_DOS_SIZE in conunits/CMakeLists.txt, which the DOS
// build passes here): its check is only as good as that number.
#ifdef ARG_ITEM_DOS_SIZE
static_assert(sizeof(ArgItem) == ARG_ITEM_DOS_SIZE,
              "UARTSET's HEAP_RESERVE is one argument item: update ARG_ITEM_DOS_SIZE");
#endif

ArgList arg_list;

namespace {

constexpr uint8_t kLastSeparator = ' ';  // this and every code below it

// While the list is built: the link the next item goes into, the head or
// the last item's `next`, so that every item is linked alike.
ArgItem** tail_link;

// What NextArg gives once the items run out.
const uint8_t kNoText[1] = {0};

}  // namespace

// One walk over the command tail: each parameter is cut where it lies, so
// no parameter is copied out of the tail first.
void BuildArgList() {
  arg_list.head = nullptr;
  tail_link = &arg_list.head;
  const uint8_t* tail = platform::CommandTail();
  SplitParams(tail + 1, tail + 1 + tail[0]);
  arg_list.cursor = arg_list.head;
}

void SplitParams(const uint8_t* at, const uint8_t* end) {
  while (at != end) {
    if (*at <= kLastSeparator) {
      ++at;
      continue;
    }
    // A piece: a parameter's first character or a '/' inside it, which is
    // itself never a cutting point, then up to the next '/' or separator.
    const uint8_t* piece = at;
    do {
      ++at;
    } while (at != end && *at > kLastSeparator && *at != '/');
    AppendArg(piece, static_cast<uint16_t>(at - piece));
  }
}

void AppendArg(const uint8_t* chars, uint16_t length) {
  ArgItem* item = static_cast<ArgItem*>(platform::Allocate(sizeof(ArgItem)));
  if (item == nullptr) platform::RaiseFatalError();
  *tail_link = item;
  item->next = nullptr;
  tail_link = &item->next;
  // Straight to the item's 79 characters: a 255-character working copy
  // first would keep the same.
  StoreChars(item->text.data, 79, chars, static_cast<uint8_t>(length));
  // Every piece but a parameter's first begins with '/', so only the
  // parameter's own first character can be a '-' here; it stays a '-' in
  // the command tail.
  uint8_t& first = item->text[0];
  if (first == '-') first = '/';
}

// The first item is the one NextArg gives from the head on. On an empty
// list the cursor is none already, so it does not change.
TextRef FirstArg() {
  arg_list.cursor = arg_list.head;
  return NextArg();
}

TextRef NextArg() {
  ArgItem* item = arg_list.cursor;
  if (item == nullptr) return kNoText;
  arg_list.cursor = item->next;
  return item->text.Ref();
}
