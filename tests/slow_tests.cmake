# Read by ctest once every test is known (see CMakeLists.txt): the tests that take longest, labelled
# `slow` so that a quick run can leave them out (ctest -LE slow). `make test` runs them all. A name
# that no test has labels nothing, silently: a test renamed is renamed here too.

# Every valid input of the position line against the note-by-note placement: over 8 million lines.
set_tests_properties(PositionLine.EveryValidInputMatchesTheNoteByNotePlacement
  PROPERTIES LABELS slow)
