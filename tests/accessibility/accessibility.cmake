# The keyboard-only walk through the program over the accessibility bus: a virtual display, a
# D-Bus session of its own and Debian's Python with pyatspi (scripts/setup installs them all).
# Without them the walk ends as skipped (exit 77) with its reason.
add_test(NAME accessibility_keyboard_walk
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/keyboard_walk.sh $<TARGET_FILE:vexamo>
                 $<TARGET_FILE:vexamo_demobank> ${CMAKE_SOURCE_DIR}/data/demo)
set_tests_properties(accessibility_keyboard_walk PROPERTIES LABELS external SKIP_RETURN_CODE 77
                     TIMEOUT 120 RUN_SERIAL TRUE)
