# What the input writers share: the sample game's input bits and the word list they build.
import os

B0, SUB, BOMB, PAUSE, UP, DOWN, LEFT, RIGHT = 0x1, 0x2, 0x4, 0x40, 0x1000, 0x2000, 0x4000, 0x8000


class Words(list):
    def hold(self, word, frames):
        self.extend([word] * frames)

    def into_first_stage(self):
        """From the title to the first stage with the first ship, the opening cut short."""
        self.hold(0, 150)  # the title
        self.hold(B0, 3)   # start
        self.hold(0, 60)   # the ship select: the first ship
        self.hold(B0, 3)
        self.hold(0, 100)  # part of the opening, then it is skipped
        self.hold(B0, 3)

    def write(self, name):
        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), name), "w") as f:
            f.write("".join("%x\n" % w for w in self))
