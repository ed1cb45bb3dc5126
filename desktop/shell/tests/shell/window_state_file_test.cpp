/*
 * Tests that a map of named window geometries is written as indented JSON with its fields in a
 * fixed order, that the text reads back into an equal map, that text which is empty, not JSON or
 * not a JSON object gives no result, and that one entry with a bad or missing field is dropped
 * while the others are kept.
 */
#include <gtest/gtest.h>

#include "framework/window_state_file.hpp"

using namespace tw::fw;

TEST(WindowStateFile, WritesPrettyJsonWithFieldsInOrder) {
  WindowStates s;
  // The ten values follow the written order: width, height, x, y, prev_x, prev_y, then the four
  // flags.
  s["main"] = WindowGeometry{1280, 800, -10, 20, 5, 6, true, true, false, false};
  EXPECT_EQ(write_window_states(s),
            "{\n"
            "  \"main\": {\n"
            "    \"width\": 1280,\n"
            "    \"height\": 800,\n"
            "    \"x\": -10,\n"
            "    \"y\": 20,\n"
            "    \"prev_x\": 5,\n"
            "    \"prev_y\": 6,\n"
            "    \"maximized\": true,\n"
            "    \"visible\": true,\n"
            "    \"decorated\": false,\n"
            "    \"fullscreen\": false\n"
            "  }\n"
            "}");
}

TEST(WindowStateFile, ReadsBackWhatItWrote) {
  WindowStates s;
  s["main"] = WindowGeometry{1000, 700, 3, 4, 3, 4, false, true, true, true};
  auto back = read_window_states(write_window_states(s));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, s);
}

TEST(WindowStateFile, UnreadableFileMeansNoSavedGeometry) {
  // "[]" parses as JSON but is not an object, and the last text is cut short.
  for (const char* text : {"", "not json", "[]", "{\"main\": 3"}) EXPECT_FALSE(read_window_states(text)) << text;
}

TEST(WindowStateFile, LeavesOutEntriesWithBadFields) {
  auto s = read_window_states(R"({
    "main": {"width": -5, "height": 800, "x": 0, "y": 0, "prev_x": 0, "prev_y": 0,
             "maximized": false, "visible": true, "decorated": true, "fullscreen": false},
    "other": {"width": 10, "height": 10, "x": 0, "y": 0, "prev_x": 0, "prev_y": 0,
              "maximized": false, "visible": true, "decorated": true},
    "ok": {"width": 10, "height": 10, "x": -1, "y": 0, "prev_x": 0, "prev_y": 0,
           "maximized": false, "visible": true, "decorated": true, "fullscreen": false}
  })");
  // The file still reads even though two of its entries are bad; a negative x is kept, while a
  // negative width is not.
  ASSERT_TRUE(s);
  EXPECT_EQ(s->count("main"), 0u);   // negative width
  EXPECT_EQ(s->count("other"), 0u);  // no fullscreen
  EXPECT_EQ(s->count("ok"), 1u);
}
