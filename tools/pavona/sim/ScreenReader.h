#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Geometry.h"
#include "platform/View.h"

namespace pavona::sim {

/// One thing a person reads on screen.
struct ShownItem {
  enum class Kind {
    Text,    // a label, or the words of a picture (its accessibility label)
    Button,  // a control showing a title
    Switch,  // an on/off switch, its text "on" or "off"
    Row,     // a table row: its labels, and its switch when it has one
    Cell,    // a cell of a grid or list: its labels
    Field,   // a text view: what it holds
    More,    // a scroll view goes on: "more to the right" or "more below"
  };
  Kind kind = Kind::Text;
  std::string text;
  platform::Rect frame;            // in the root's coordinates
  platform::View* view = nullptr;  // what shows it
};

/// What `root` shows, in reading order: line by line from the top, left to right within a
/// line. Hidden and transparent views, what a scroll view or a clipping view cuts off, and what
/// something in front covers (a page over a page, a panel over keys) are left out; a control,
/// row or cell is read as one item. Main thread only.
/// Names a control that shows no words (a key drawn as a picture); empty when it has none.
using PictureNamer = std::function<std::string(platform::View&)>;

std::vector<ShownItem> readScreen(platform::View& root, const PictureNamer& nameOf = {});

/// The item as one line: "[title]" for a button, "(on)"/"(off)" for a switch, "· text" for a
/// row or cell, "… more below" where a scroll view goes on, the text itself for a label or
/// text view.
std::string describe(const ShownItem& item);

}  // namespace pavona::sim
