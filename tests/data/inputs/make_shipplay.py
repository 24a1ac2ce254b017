#!/usr/bin/env python3
# Writes shipplay.txt: the sample game's first stage played for the ship's rules, one hexadecimal
# input word of player 0 per frame (button 0 fires and takes a continue, the first ship's bomb is button 2, 0x4;
# up 0x1000, down 0x2000, left 0x4000, right 0x8000). The first ship fires, lets the power item of
# the first wasp train come to it (a power level and an option), drops a bomb, then flies up into
# the enemies until its lives are gone, takes the continue once and loses all its lives again,
# and the game over runs out.
import os

B0, BOMB, UP, DOWN, LEFT, RIGHT = 0x1, 0x4, 0x1000, 0x2000, 0x4000, 0x8000
words = []


def hold(word, frames):
    words.extend([word] * frames)


hold(0, 150)  # the title
hold(B0, 3)   # start
hold(0, 60)   # the ship select: the first ship
hold(B0, 3)
hold(0, 100)  # part of the opening, then it is skipped
hold(B0, 3)
hold(0, 30)   # the ship flies in
# the first darts: fired at from the left half, where the wasp train comes in
hold(B0 | LEFT, 40)
hold(B0, 40)
hold(BOMB, 3)  # a bomb
hold(B0, 217)
hold(0, 150)  # the fire let go: the train's power item comes to the ship
hold(B0, 60)


def rush(frames):
    # up among the enemies and their bullets, side to side, firing now and then
    n = 0
    pattern = [(UP | LEFT, 30), (UP | B0, 10), (UP | RIGHT, 60), (UP, 10), (UP | LEFT, 30)]
    while n < frames:
        for word, k in pattern:
            k = min(k, frames - n)
            hold(word, k)
            n += k


rush(2000)    # until the last life is lost and the continue is offered
hold(0, 20)
hold(B0, 3)   # the continue
rush(3000)    # all the lives again
hold(0, 900)  # no continue this time: the offer runs out and the game is over

with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "shipplay.txt"), "w") as f:
    f.write("".join("%x\n" % w for w in words))
