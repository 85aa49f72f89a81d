# Players over ssh: Debian's OpenSSH server runs the built program as the
# forced command of the user who runs the tests, on 127.0.0.1, and Debian's
# ssh client plays it in tmux, then a hundred clients at once
# (tests/ssh/sessions.sh; the server's set-up is tests/ssh/sshd.sh).
sudbinka_require_test_package(PACKAGE openssh-server FOR "the ssh tests" FILE /usr/sbin/sshd)
sudbinka_require_test_package(PACKAGE openssh-client FOR "the ssh tests" PROGRAM ssh)
sudbinka_require_test_package(PACKAGE python3 FOR "the ssh tests" PROGRAM python3)

add_test(NAME ssh.sessions COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/sessions.sh)
set_tests_properties(ssh.sessions PROPERTIES
  ENVIRONMENT "SUDBINKA=$<TARGET_FILE:sudbinka>"
  LABELS ssh
  # A hundred key exchanges and programs on the machine at once: the test
  # runs alone, so that the other tests' timings are not crowded out.
  RUN_SERIAL TRUE
  TIMEOUT 600)
