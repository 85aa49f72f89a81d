# The program from its first frame in a real terminal: the intro's name box
# on the blue screen, the speed menu drawn over it, the main menu, the history
# pager with its closing page, Alt+R there leading straight to the speed menu,
# the about pager with its contact block left with Esc, and the way out
# through the credits with the terminal restored.
source "$(dirname "$0")/../lib.sh"

start_program 80 25

# The intro ends on the name in its box and waits, the cursor in the
# bottom-right cell. The name blinks, blinked by the program itself.
wait_for "Pritisnite bilo koju tipku za nastavak!"
wait_for "| S U D B I N K A  V 1.1b    |"
on_screen "| By: GrUmBaLo      (C) 1997.|" || fail "the credits are not in the box"
expect_blinking "S U D B I N K A"
[[ "$(cursor_position)" == "79 24" ]] || fail "the intro waits at $(cursor_position), not (80, 25)"

# Any key: the speed menu over the intro's screen; the second speed.
send_keys Space
wait_for "Zvijer od kompjutera (Pentium ili jaca masina)"
on_screen "Odaberite brzinu vaseg kompjutera:" || fail "the speed menu has no title"
on_screen "S U D B I N K A" || fail "the intro's screen did not stay around the speed menu"
send_keys Down Enter
wait_for "IZLAZAK IZ SUDBINKE"

# History: its page, a key that only draws it again, Enter to the closing page.
send_keys Down Enter
wait_for "POVIJEST SUDBINKE:"
wait_for "besplatna i uvijek ce biti. Hvala svima koji su je ikad pokrenuli!"
on_screen "ESC - PREKID                                       ENTER - IDUCA STRANICA" ||
    fail "the pager frame has no key line"
send_keys x Enter
wait_for "@-MAIL ME ON: grumbalo@example.com"
on_screen "VISIT MY HOME PAGE ON URL: www.example.org/~grumbalo" ||
    fail "the closing page has no home page line"
on_screen "POVIJEST SUDBINKE:" || fail "the closing page is not in the pager's frame"

# Alt+R on the closing page: the pager returns on its first code and the main
# menu, once drawn, reads the scan code and hands over to the speed menu.
send_keys M-r
wait_for "Odaberite brzinu vaseg kompjutera:"
wait_for "Zvijer od kompjutera (Pentium ili jaca masina)"
on_screen "GLAVNI MENI" || fail "the main menu is not behind the speed menu"
send_keys Enter
wait_for_gone "Odaberite brzinu"
wait_for "IZLAZAK IZ SUDBINKE"

# About: page 1, page 2 with the contact block, Esc back to the main menu.
send_keys Down Down Enter
wait_for "O AUTORU SUDBINKE:"
wait_for "Na sljedecoj stranici pise kako me mozete naci. Javite se!"
send_keys Enter
wait_for "Snail-Mail:"
on_screen " grumbalo@example.com" || fail "the contact block has no e-mail address"
on_screen "00000 Sudbinkovec" || fail "the contact block has no postal address"
send_keys Escape
wait_for_gone "O AUTORU SUDBINKE:"
wait_for "IZLAZAK IZ SUDBINKE"

send_keys Down Down Down Enter
wait_for "GrUmBaLo"
expect_status 0
expect_terminal_restored
echo "PASS: from the intro through the speed menu, both pagers and back out"
