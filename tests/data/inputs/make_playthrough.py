#!/usr/bin/env python3
# Writes playthrough.txt: the sample game's scripted run, one hexadecimal input word of player 0
# per frame (button 0 is 1, the sample game's pause button 6 is 0x40, up 0x1000, down 0x2000, left
# 0x4000, right 0x8000).
from input_words import B0, PAUSE, UP, DOWN, LEFT, RIGHT, Words

words = Words()
hold = words.hold


hold(0, 150)  # the title shows its logo and texts
hold(B0, 3)   # start
# the ship select: the cursor goes right and back, then the first ship is chosen
hold(0, 60)
hold(RIGHT, 3)
hold(0, 30)
hold(LEFT, 3)
hold(0, 30)
hold(B0, 3)
hold(0, 400)  # part of the opening, then it is skipped
hold(B0, 3)
# both stages: the fire held, let go for a frame now and then (a new press takes a continue), the
# ship sweeping the field, until the second stage is cleared: its 3830 frames take in a game over
# and the continue prompt, which a press of the fire ends
stages = 3830
start = len(words)
sweep = [(B0 | UP, 40), (B0 | LEFT, 50), (0, 1), (B0, 19), (B0 | RIGHT, 100), (0, 1), (B0, 19), (B0 | LEFT, 50),
         (B0 | DOWN, 20), (B0, 30)]
n = 0
while n < stages:
    for word, frames in sweep:
        frames = min(frames, stages - n)
        hold(word, frames)
        n += frames
# a pause of a second in the first stage: pressed, held still, pressed again
words[start + 400:start + 461] = [B0 | PAUSE] + [B0] * 59 + [B0 | PAUSE]
hold(0, 500)  # part of the ending, then it is skipped
hold(B0, 3)
# the name entry: twelve presses take the offered letters, then its closing frames run out
hold(0, 30)
for _ in range(12):
    hold(B0, 2)
    hold(0, 6)
hold(0, 1)    # and the title again, for as long as the run lasts

words.write("playthrough.txt")
