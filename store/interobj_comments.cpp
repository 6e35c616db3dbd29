// InterObjRep: the user's comments of a text object file, kept with their members.
#include <string>

#include "interobj_util.h"
#include "store/interobj.h"

// Keeps comments in a flat list keyed by place and member name, ignoring case; setComment replaces
// or adds an entry, and empty text removes it.
const std::string& InterObjRep::comment(CommentPlace place, const char* member) const {
  // Static because the result is a reference, which must outlive the call when nothing is found.
  static const std::string kNone;
  for (const CommentEntry& c : comments_)
    if (c.place == place && StrEqualNoCase(c.member.c_str(), member)) return c.text;
  return kNone;
}

void InterObjRep::setComment(CommentPlace place, const char* member, const std::string& text) {
  const char* name = member ? member : "";
  for (size_t i = 0; i < comments_.size(); ++i) {
    if (comments_[i].place != place || !StrEqualNoCase(comments_[i].member.c_str(), name)) continue;
    if (text.empty())
      comments_.erase(comments_.begin() + (long)i);
    else
      comments_[i].text = text;
    return;
  }
  if (!text.empty()) comments_.push_back(CommentEntry{place, name, text});
}
