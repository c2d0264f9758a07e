#pragma once
// How the display stacks two windows of the program under test.

#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

namespace sqtest {

namespace detail {

struct TWindowTree {
  xcb_window_t Parent = XCB_NONE;
  std::vector<xcb_window_t> Children;  // bottom-most first
};

// One QueryTree request: the server answers it whole, so windows that other programs on the
// shared display create or destroy meanwhile cannot cut the answer short.
inline TWindowTree QueryTree(xcb_connection_t* Connection, xcb_window_t Window) {
  const std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> reply(
      xcb_query_tree_reply(Connection, xcb_query_tree(Connection, Window), nullptr), &std::free);
  if (!reply)
    return {};
  const xcb_window_t* children = xcb_query_tree_children(reply.get());
  return {reply->parent, {children, children + xcb_query_tree_children_length(reply.get())}};
}

// The window and its ancestors up to the root, the window first.
inline std::vector<xcb_window_t> AncestryOf(xcb_connection_t* Connection, xcb_window_t Window) {
  std::vector<xcb_window_t> chain{Window};
  for (xcb_window_t parent = QueryTree(Connection, Window).Parent; parent != XCB_NONE;
       parent = QueryTree(Connection, parent).Parent)
    chain.push_back(parent);
  return chain;
}

}  // namespace detail

// Whether the display stacks the window Upper above the window Lower: two windows of the screen,
// or two native windows within one window. What counts is the order of the two windows' lines
// under their nearest common ancestor; another program's window may lie over both.
inline bool StackedAbove(const QWidget& Upper, const QWidget& Lower) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11)
    return false;
  xcb_connection_t* connection = x11->connection();
  const std::vector<xcb_window_t> upperLine =
      detail::AncestryOf(connection, xcb_window_t(Upper.winId()));
  const std::vector<xcb_window_t> lowerLine =
      detail::AncestryOf(connection, xcb_window_t(Lower.winId()));
  // Both lines end at the root: walk back from it to the last window they share.
  auto upperIt = upperLine.rbegin(), lowerIt = lowerLine.rbegin();
  while (upperIt + 1 != upperLine.rend() && lowerIt + 1 != lowerLine.rend() &&
         *(upperIt + 1) == *(lowerIt + 1)) {
    ++upperIt;
    ++lowerIt;
  }
  if (*upperIt != *lowerIt || upperIt + 1 == upperLine.rend() || lowerIt + 1 == lowerLine.rend())
    return false;  // not on one screen, or one window holds the other
  const std::vector<xcb_window_t> siblings = detail::QueryTree(connection, *upperIt).Children;
  const auto upper = std::find(siblings.begin(), siblings.end(), *(upperIt + 1));
  const auto lower = std::find(siblings.begin(), siblings.end(), *(lowerIt + 1));
  return upper != siblings.end() && lower != siblings.end() && upper > lower;
}

}  // namespace sqtest
