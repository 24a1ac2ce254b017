#!/usr/bin/env python3
# Writes shipplay.txt: the sample game's first ship played for its own rules, one hexadecimal input
# word of player 0 per frame (button 0 fires, button 1, 0x2, charges the missiles while held and
# fires them when let go, the ship's bomb is button 2, 0x4; up 0x1000, down 0x2000, left 0x4000,
# right 0x8000). The ship sweeps the first waves under fire, drops a bomb, shoots down the hauler
# with a short missile charge and flies up to its power item (a power level and an option), fires
# with the option beside it and a full missile charge, then flies among the enemies, grazing their
# bullets, until it has lost every life.
from input_words import B0, SUB, BOMB, UP, DOWN, LEFT, RIGHT, Words

words = Words()
hold = words.hold
words.into_first_stage()
stage = len(words)
# the first waves swept from side to side under fire, as the playthrough does
sweep = [(B0 | UP, 40), (B0 | LEFT, 50), (B0, 20), (B0 | RIGHT, 100), (B0, 20), (B0 | LEFT, 50), (B0 | DOWN, 20), (B0, 30)]
for word, frames in sweep:
    hold(word, frames)
words[stage + 100:stage + 103] = [BOMB] * 3  # a bomb
hold(B0 | LEFT, 40)  # under the hauler, shooting it down
hold(B0 | SUB, 16)   # a short charge (32 of the gauge): a salvo of level 1 when let go
hold(B0, 84)
hold(RIGHT, 20)      # the fire let go, up to its power item
hold(UP, 60)
hold(B0, 60)
hold(UP | LEFT, 30)
hold(UP | B0, 20)    # the item reached
hold(B0, 10)         # firing with the new option
hold(B0 | SUB, 50)   # the full charge: the bullets turn into sparks, the salvo of level 3 follows
hold(B0, 10)
# up among the enemies and their bullets, side to side, firing now and then, until the game is over
pattern = [(UP | LEFT, 30), (UP | B0, 10), (UP | RIGHT, 60), (UP, 10), (UP | LEFT, 30)]
n, frames = 0, 3000
while n < frames:
    for word, k in pattern:
        k = min(k, frames - n)
        hold(word, k)
        n += k

words.write("shipplay.txt")
