#!/usr/bin/env python3
# Writes gameover.txt: the sample game's first ship left to the enemies' fire, one hexadecimal input
# word of player 0 per frame (button 0 is 1, the ship's bomb button 2 is 0x4, up 0x1000). The ship
# drops one bomb and never fires; it loses its lives one by one until the game is over, takes a
# continue in the prompt, loses them all again and lets the prompt run out; a press on the game-over
# message ends the play.
from input_words import B0, BOMB, UP, Words

CONTINUE = 1812  # 120 frames into the first continue prompt (shown from frame 1692)
END = 3600       # the second prompt runs out at frame 3519; the message takes 30 frames more
words = Words()
hold = words.hold
words.into_first_stage()
hold(UP, 60)  # a little way up the field, then left there
hold(0, 140)
hold(BOMB, 3)  # one bomb, so that the continue's fresh stock shows
hold(0, CONTINUE - len(words))
hold(B0, 3)
hold(0, END - len(words))
hold(B0, 3)
hold(0, 1)    # the name entry, left alone

words.write("gameover.txt")
